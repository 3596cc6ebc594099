// File URLs for the shell services: the percent-encoding itself is in platform/posixFileUri.h
// (included here for the users of both); what is added is the absolute form of a path.
#pragma once

#include "platform/Text.h"
#include "platform/posixFileUri.h"

// Path itself when it starts with '/', else the current folder joined with Path. Empty when the
// current folder cannot be read.
NarrowString AbsolutePath(const NarrowString& Path);

// Which desktop applications are set up to open a MIME type, by the freedesktop.org rules
// (desktop entries and mimeapps.list), in plain POSIX (no Qt), so that it can be tested anywhere.
//
// The desktop's opener (xdg-open and the portals behind QDesktopServices) starts the program and
// returns before it learns that no program takes the file; nothing then happens on screen. The
// open command asks here first so that it can tell the user instead.
//
// Any thread; the functions keep no state. Only files are read: nothing is started.
#pragma once

#include <string>
#include <vector>

#include "platform/Text.h"

// Where the association files live, from the XDG base directory variables.
struct TMimeAppDirs {
  // Folders that may hold mimeapps.list, highest precedence first: $XDG_CONFIG_HOME,
  // $XDG_CONFIG_DIRS, then the applications folders of $XDG_DATA_HOME and $XDG_DATA_DIRS.
  std::vector<NarrowString> ListFolders;
  // The applications folders that hold desktop entries, highest precedence first.
  std::vector<NarrowString> ApplicationFolders;
  // $XDG_CURRENT_DESKTOP's names, lower-cased: "<name>-mimeapps.list" goes before mimeapps.list.
  std::vector<NarrowString> Desktops;
};

// The folders as the environment gives them, with the defaults of the base directory spec
// (~/.config, /etc/xdg, ~/.local/share, /usr/local/share:/usr/share). Relative paths in the
// variables are ignored, as the XDG base directory rules require.
TMimeAppDirs MimeAppDirsFromEnvironment();

// True when an installed application is set up for one of Types (MIME type names, compared
// without regard to case): named as a default or an added association in a mimeapps.list, or
// listing the type in its desktop entry's MimeType= key and not removed for it by a
// mimeapps.list. An application counts as installed when its desktop entry is found (the first
// one of that id in ApplicationFolders), is of Type=Application with an Exec= line, is not
// Hidden=true, and its TryExec= program, when given, exists and is executable.
bool HasMimeHandler(const std::vector<NarrowString>& Types, const TMimeAppDirs& Dirs);

// The MIME type names of what Path names, for HasMimeHandler: its own type, then that type's
// aliases and the types it is a kind of (text/x-makefile: text/plain). Told as the Type column
// tells it (kind of entry, name, content). Defined by the shared-mime-info provider, so it exists
// only in builds with Qt.
std::vector<NarrowString> MimeTypeNamesOf(const WideString& Path);

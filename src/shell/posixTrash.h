// The freedesktop.org trash, in plain POSIX (no Qt), so that it can be tested anywhere.
//
// An item goes to the home trash ($XDG_DATA_HOME/Trash, by default ~/.local/share/Trash) when it
// lies on the same device; otherwise to the trash at the top of its own mount:
// $topdir/.Trash/$uid when $topdir/.Trash is a real folder with the sticky bit, else
// $topdir/.Trash-$uid. The item is only ever renamed: never copied across devices and never
// deleted. Every failure is reported at once (an unwritable trash never makes the call loop).
//
// Main thread of the window, or any thread: the functions keep no state; they read the
// environment (XDG_DATA_HOME, HOME) and the current folder for a relative path.
#pragma once

#include <sys/types.h>

#include <ctime>

#include "platform/Text.h"

struct TTrashResult {
  bool Ok = false;
  NarrowString Error;  // why the item stayed where it was; empty when Ok
};

// Moves the file, folder (with its contents) or link (the link itself) named by the narrow Path
// into the trash that belongs to it.
TTrashResult TrashItem(const NarrowString& Path);

// The steps of TrashItem, for tests.

// $XDG_DATA_HOME/Trash when XDG_DATA_HOME is an absolute path, else $HOME/.local/share/Trash
// (HOME from the password database when unset). Empty when no home is known.
NarrowString HomeTrashDir();

// The top folder of the mount that holds the folder RealFolder (a path without links, as
// realpath gives): the highest ancestor on the same device.
NarrowString MountTopDir(const NarrowString& RealFolder);

// The trash folder of a mount's top folder TopDir for user Uid, created when missing (mode 0700):
// TopDir/.Trash/Uid when TopDir/.Trash is a folder (not a link) with the sticky bit, else
// TopDir/.Trash-Uid. Fails when neither can be used.
TTrashResult TopDirTrash(const NarrowString& TopDir, uid_t Uid, NarrowString& TrashDir);

// The text of a .trashinfo file: the percent-encoded absolute path and the local deletion time.
NarrowString TrashInfoText(const NarrowString& AbsPath, const std::tm& DeletionTime);

// Moves the item AbsPath (absolute, its folder without links) into TrashDir/files under a
// unique name, recorded in TrashDir/info first; files/ and info/ are created when missing. The
// .trashinfo is removed again when the rename fails.
TTrashResult MoveIntoTrash(const NarrowString& TrashDir, const NarrowString& AbsPath);

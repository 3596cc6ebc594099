// The freedesktop.org trash, in plain POSIX (no Qt), so that it can be tested anywhere.
//
// An item goes to the home trash ($XDG_DATA_HOME/Trash, by default ~/.local/share/Trash) when it
// lies on the same device; otherwise to the trash at the top of its own mount:
// $topdir/.Trash/$uid when $topdir/.Trash is a real folder with the sticky bit, else
// $topdir/.Trash-$uid. The item is only ever renamed: never copied across devices and never
// deleted. Every failure is reported at once (an unwritable trash never makes the call loop).
//
// Another user may own $topdir/.Trash and rename, replace or link anything in it at any moment.
// So every folder of a trash is opened without following a link in its last step, checked on
// the open descriptor (a folder, owned by this user, not writable by others; .Trash: the sticky
// bit), and every later step (files/, info/, the .trashinfo, the move) is made relative to a
// descriptor that was checked, never by a path checked earlier. The item's own folder is held
// open the same way from the moment it is found.
//
// Main thread of the window, or any thread: the functions keep no state; they read the
// environment (XDG_DATA_HOME, HOME) and the current folder for a relative path.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <ctime>

#include "platform/Text.h"
#include "platform/posixPath.h"

struct TTrashResult {
  bool Ok = false;
  NarrowString Error;  // why the item stayed where it was; empty when Ok
};

// Moves the file, folder (with its contents) or link (the link itself) named by the narrow Path
// into the trash that belongs to it. Refuses a trash folder itself, anything inside it and any
// folder that holds it.
TTrashResult TrashItem(const NarrowString& Path);

// The steps of TrashItem, for tests.

// An item on its way to the trash: its folder held open, so that the item that is moved is the
// one that was found.
struct TTrashItem {
  TUniqueFd Folder;      // the folder that holds the item
  NarrowString Name;     // the item's name in Folder
  NarrowString AbsPath;  // Folder's path without links joined with Name: Path= of the .trashinfo
};

// Finds the item named by Path (relative to the current folder, or absolute; a trailing '/' is
// dropped, so a link to a folder stands for the link) and opens its folder.
TTrashResult OpenTrashItem(const NarrowString& Path, TTrashItem& Item);

// A trash folder (the one holding files/ and info/), open and checked.
struct TTrashFolder {
  TUniqueFd Fd;
  NarrowString Path;  // for messages only: never opened again
};

// $XDG_DATA_HOME/Trash when XDG_DATA_HOME is an absolute path, else $HOME/.local/share/Trash
// (HOME from the password database when unset). Empty when no home is known.
NarrowString HomeTrashDir();

// Opens the home trash Dir, created with its missing parents when missing (mode 0700). Dir lies
// in the user's own home: links on the way are followed; the folder reached must belong to Uid
// and not be writable by others.
TTrashResult OpenHomeTrash(const NarrowString& Dir, uid_t Uid, TTrashFolder& Trash);

// The top folder of the mount that holds the folder RealFolder (a path without links, as
// realpath gives): the highest ancestor on the same device.
NarrowString MountTopDir(const NarrowString& RealFolder);

// Opens the trash of a mount's top folder TopDir for user Uid, created when missing (mode 0700):
// TopDir/.Trash/Uid when TopDir/.Trash is a folder (not a link) with the sticky bit and Uid's
// folder in it is a folder (not a link) of Uid that others cannot write to; else TopDir/.Trash-Uid
// under the same checks. Fails when neither can be used.
TTrashResult OpenTopDirTrash(const NarrowString& TopDir, uid_t Uid, TTrashFolder& Trash);

// The text of a .trashinfo file: the percent-encoded absolute path and the local deletion time.
NarrowString TrashInfoText(const NarrowString& AbsPath, const std::tm& DeletionTime);

// The name under which an item named Name is stored in files/ at the Attempt-th try (1, 2, ...):
// Name, then "Name.2", "Name.3", ... A name too long for "<name>.trashinfo" to fit the file
// system's 255 bytes is cut to its longest prefix that ends between two characters (a byte that
// is not part of valid UTF-8 counts as one character), never to less than one character.
NarrowString TrashStoredName(const NarrowString& Name, int Attempt);

// Moves Item into Trash/files under a free name, recorded in Trash/info first; files/ and info/
// are created when missing. The .trashinfo is removed again when the move fails. Refuses an item
// that is the trash folder, lies inside it or holds it.
TTrashResult MoveIntoTrash(const TTrashFolder& Trash, const TTrashItem& Item);

// rename(2) from FromFolder/FromName to ToFolder/ToName that never replaces anything at the
// target, for file systems without RENAME_NOREPLACE: a file or link is hard-linked to the target
// and then unlinked from its place; a folder is renamed onto an empty folder made for it just
// before (the only thing the rename can replace). 0, or -1 with errno (EEXIST: the target is
// taken); on failure the item stays where it was.
int RenameWithoutReplacing(int FromFolder, const char* FromName, int ToFolder, const char* ToName);

// Fixtures for the Windows shell tests: the shared temp tree, file creation by exact wide path,
// and the trash as wine keeps it.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Text.h"
#include "support/TempTree.h"

// Creates (or truncates) a file at the exact wide path with the given contents.
inline bool WriteWideFile(const WideString& Path, const std::string& Contents = "x") {
  const HANDLE File = CreateFileW(reinterpret_cast<const wchar_t*>(Path.c_str()), GENERIC_WRITE, 0,
                                  nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (File == INVALID_HANDLE_VALUE) return false;
  DWORD Written = 0;
  const bool Ok =
      WriteFile(File, Contents.data(), static_cast<DWORD>(Contents.size()), &Written, nullptr) &&
      Written == Contents.size();
  CloseHandle(File);
  return Ok;
}

inline bool WidePathExists(const WideString& Path) {
  return GetFileAttributesW(reinterpret_cast<const wchar_t*>(Path.c_str())) !=
         INVALID_FILE_ATTRIBUTES;
}

// Under wine the recycle bin is the freedesktop home trash of the Unix user ($XDG_DATA_HOME/Trash,
// by default ~/.local/share/Trash). Tests that delete to the recycle bin take their items back out
// of it, so that runs leave nothing in the user's trash, and check that the items arrived there.
class TWineTrash {
 public:
  static bool RunningUnderWine() {
    const HMODULE Ntdll = GetModuleHandleW(L"ntdll.dll");
    return Ntdll && GetProcAddress(Ntdll, "wine_get_version");
  }

  // Removes from the trash every item whose original path lay directly in a folder named
  // FolderName, and returns the original names as the trash records them (percent-encoded).
  static std::vector<std::string> TakeItemsFrom(const std::wstring& FolderName) {
    std::vector<std::string> Names;
    const std::wstring Trash = TrashFolder();
    if (Trash.empty()) return Names;
    std::string Marker(1, '/');
    Marker += Utf8(FolderName);
    Marker += '/';
    std::error_code Error;
    for (const auto& Entry : std::filesystem::directory_iterator(Trash + L"\\info", Error)) {
      const std::filesystem::path Info = Entry.path();
      if (Info.extension() != L".trashinfo") continue;
      const std::string Text = ReadWholeFile(Info.wstring());
      const std::size_t PathAt = Text.find("\nPath=");
      if (PathAt == std::string::npos) continue;
      const std::string Original =
          Text.substr(PathAt + 6, Text.find('\n', PathAt + 6) - (PathAt + 6));
      const std::size_t MarkerAt = Original.rfind(Marker);
      if (MarkerAt == std::string::npos ||
          Original.find('/', MarkerAt + Marker.size()) != std::string::npos)
        continue;
      Names.push_back(Original.substr(MarkerAt + Marker.size()));
      std::filesystem::remove_all(Trash + L"\\files\\" + Info.stem().wstring(), Error);
      std::filesystem::remove(Info, Error);
    }
    return Names;
  }

 private:
  static std::string Utf8(const std::wstring& Text) {
    std::string Result(Text.size() * 3, '\0');
    const int Length =
        WideCharToMultiByte(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), Result.data(),
                            static_cast<int>(Result.size()), nullptr, nullptr);
    Result.resize(Length > 0 ? Length : 0);
    return Result;
  }

  static std::wstring Environment(const wchar_t* Name) {
    wchar_t Value[4096] = {};
    const DWORD Length = GetEnvironmentVariableW(Name, Value, 4096);
    return Length > 0 && Length < 4096 ? std::wstring(Value, Length) : std::wstring();
  }

  // The trash folder as a Windows path, or empty when it cannot be found. Wine passes
  // XDG_DATA_HOME on from the Unix environment, and the Unix home as WINEHOMEDIR, an NT path
  // such as \??\Z:\home\user.
  static std::wstring TrashFolder() {
    const std::wstring DataHome = Environment(L"XDG_DATA_HOME");
    if (!DataHome.empty() && DataHome[0] == L'/') {
      using TToDos = WCHAR*(CDECL*)(const char*);
      const HMODULE Kernel = GetModuleHandleW(L"kernel32.dll");
      const auto ToDos = reinterpret_cast<TToDos>(reinterpret_cast<void (*)()>(
          Kernel ? GetProcAddress(Kernel, "wine_get_dos_file_name") : nullptr));
      WCHAR* Dos = ToDos ? ToDos((Utf8(DataHome) + "/Trash").c_str()) : nullptr;
      if (!Dos) return {};
      std::wstring Result(Dos);
      HeapFree(GetProcessHeap(), 0, Dos);
      return Result;
    }
    std::wstring Home = Environment(L"WINEHOMEDIR");
    if (Home.rfind(L"\\??\\", 0) == 0) Home.erase(0, 4);
    if (Home.empty()) return {};
    return Home + L"\\.local\\share\\Trash";
  }

  static std::string ReadWholeFile(const std::wstring& Path) {
    const HANDLE File = CreateFileW(Path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (File == INVALID_HANDLE_VALUE) return {};
    std::string Text(65536, '\0');
    DWORD Read = 0;
    if (!ReadFile(File, Text.data(), static_cast<DWORD>(Text.size()), &Read, nullptr)) Read = 0;
    CloseHandle(File);
    Text.resize(Read);
    return Text;
  }
};

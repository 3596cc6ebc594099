// The load of the list view benchmarks of the native backends: a form holding one result list
// sorted by name, and 100,000 hits arriving in batches of 5,000 (one timer tick each), their
// names spread over the whole sort range as a walk finds them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gui/Controls.h"
#include "gui/ListView.h"

namespace ListLoad {

inline constexpr int TotalRows = 100000;
inline constexpr int BatchRows = 5000;

class TBenchForm : public TForm {
 public:
  TBenchForm() {
    SetBounds(0, 0, 749, 511);
    SetClientSize(741, 484);
    List = Add<TListView>();
    List->SetBounds(0, 0, 741, 484);
    List->SetAnchors(akLeft | akTop | akRight | akBottom);
    List->AddColumn("Name", 150);
    List->AddColumn("Location", 150);
    List->AddColumn("Size", 75);
    List->AddColumn("Type", 50);
    List->OnCompare = [this](TComponent&, TListItem& A, TListItem& B, int, int& Result) {
      Result = Order * CompareBytes(A.Caption(), B.Caption());
    };
  }
  TListView* List;
  int Order = -1;  // descending
};

inline std::vector<std::string> HitNames() {
  std::vector<std::string> Names;
  Names.reserve(TotalRows);
  uint32_t X = 12345;
  for (int I = 0; I < TotalRows; ++I) {
    X = X * 1664525u + 1013904223u;
    Names.push_back("file" + std::to_string(X % 1000000) + ".txt");
  }
  return Names;
}

// Adds the batch of rows that starts at First, in one update: Folder and TypeName as the
// platform would show them.
inline void AddBatch(TBenchForm& Form, const std::vector<std::string>& Names, int First,
                     std::vector<int>& Data, std::string_view Folder, std::string_view TypeName) {
  TListView& List = *Form.List;
  List.BeginUpdate();
  for (int I = First; I < First + BatchRows; ++I) {
    TListItem& Item = List.AddItem();
    Item.SetCaption(Names[static_cast<std::size_t>(I)]);
    Item.AddSubItem(std::string(Folder) + std::to_string(I % 977));
    Item.AddSubItem(std::to_string(I * 37));
    Item.AddSubItem(std::string(TypeName));
    Item.SetData(&Data[static_cast<std::size_t>(I)]);
  }
  List.EndUpdate();
}

}  // namespace ListLoad

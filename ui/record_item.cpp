// Record items, remembered choices and rights keywords.
#include "ui/record_item.h"

// Keeps a record's caption, two texts and an attached object, all of which the item owns and
// frees. Beside it stand choices remembered in one program-wide variable, and a reader for rights
// keywords.
TRecordItem::TRecordItem(int32_t data, int32_t kind, const ShortStr& caption)
    : caption_(NewHeapStr(caption.View())), kind_(kind), data_(data) {}

TRecordItem::~TRecordItem() noexcept(false) {
  DisposeHeapStr(caption_);
  DisposeHeapStr(text1_);
  DisposeHeapStr(text2_);
  DisposeObject(object_);
}

void TRecordItem::SetTexts(const ShortStr& first, const ShortStr& second) {
  AssignHeapStr(text1_, first.View());
  AssignHeapStr(text2_, second.View());
}

void TRecordItem::SetObject(TRootObject* object) {
  // Setting the same object again must not dispose of it, or the item would hold a dead pointer.
  if (object == object_) return;
  DisposeObject(object_);
  object_ = object;
}

namespace {

struct TRememberedChoices {
  bool Toggle = false;
  HeapStr ItemText = nullptr;
  uint8_t DialogAnswer = 0;
};
TRememberedChoices Remembered;

}  // namespace

bool RememberedToggle() { return Remembered.Toggle; }
void SetRememberedToggle(bool on) { Remembered.Toggle = on; }
// The view is good only until the next RememberItemText, which frees the old text.
std::string_view RememberedItemText() { return HeapStrView(Remembered.ItemText); }

void RememberItemText(const ShortStr& text) {
  DisposeHeapStr(Remembered.ItemText);
  if (!text.Empty()) Remembered.ItemText = NewHeapStr(text.View());
}

uint8_t LastDialogAnswer() { return Remembered.DialogAnswer; }
void SetLastDialogAnswer(uint8_t answer) { Remembered.DialogAnswer = answer; }

// Adds bits to those already in rights; other words, lower case included, change nothing.
void ParseEditRightsKeyword(std::string_view word, uint32_t& rights) {
  if (word == "ADD") rights |= kRightAdd;
  if (word == "EDIT") rights |= kRightEdit;
  if (word == "DELETE") rights |= kRightDelete;
}

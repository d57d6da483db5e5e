// The small record of record lists (a caption, two more texts, a kind, a
// data word and an owned object), the choices the list dialogs remember
// program-wide for scripts to read, and the rights keywords of list files.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/root_object.h"
#include "core/short_str.h"

class TRecordItem : public TRootObject {
 public:
  TRecordItem(int32_t data, int32_t kind, const ShortStr& caption);
  ~TRecordItem() noexcept(false) override;
  TRecordItem(const TRecordItem&) = delete;
  TRecordItem& operator=(const TRecordItem&) = delete;

  void SetTexts(const ShortStr& first, const ShortStr& second);
  // Frees the object held before.
  void SetObject(TRootObject* object);
  TRootObject* Object() const { return object_; }
  int32_t Data() const { return data_; }
  int32_t Kind() const { return kind_; }
  std::string_view Caption() const { return HeapStrView(caption_); }
  std::string_view Text1() const { return HeapStrView(text1_); }
  std::string_view Text2() const { return HeapStrView(text2_); }

 private:
  HeapStr caption_ = nullptr, text1_ = nullptr, text2_ = nullptr;
  int32_t kind_ = 0, data_ = 0;
  TRootObject* object_ = nullptr;
};

// ---- remembered choices ----
bool RememberedToggle();
void SetRememberedToggle(bool on);
// Empty when none was remembered.
std::string_view RememberedItemText();
void RememberItemText(const ShortStr& text);
uint8_t LastDialogAnswer();
void SetLastDialogAnswer(uint8_t answer);

// ---- rights ----
inline constexpr uint32_t kRightAdd = 0x400, kRightEdit = 0x800, kRightDelete = 0x1000;
// "ADD", "EDIT" and "DELETE" (upper case) add their bit to rights; other words nothing.
void ParseEditRightsKeyword(std::string_view word, uint32_t& rights);

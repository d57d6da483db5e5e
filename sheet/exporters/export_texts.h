// Texts of the status window that several office exporters show alike.
#pragma once

namespace tblx {

enum : unsigned {
  kSheetText = 1005, kColumnsText = 1006, kRowsText = 1007, kFillingText = 1008, kShapesText = 1017,
  kBreaksText = 1019, kBordersText = 1029, kPicturesText = 1031
};

}  // namespace tblx

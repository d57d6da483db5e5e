// The editors' services to the shell while the editors are not built.
#include "editors/editor_services.h"

#include "core/process_utils.h"
#include "ui/service_pending.h"

bool LoadSyntaxFile() { return false; }
void ApplySyntaxSettings() {}
void FreeSyntaxData() {}

void ReloadSyntaxFile() {
  LoadSyntaxFile();
  PostAppCommand(kNotifySyntaxReloaded);
}

bool LoadEditorControl() { return false; }
void UnloadEditorControl() {}
bool EditorControlLoaded() { return false; }
bool LoadFindControl() { return false; }
void SaveFindPaneSettings() {}
void UnloadFindControl() {}
bool FindControlLoaded() { return false; }
bool FindInFilesAvailable() { return false; }
void FindInFiles(TWindowBase*, const ShortStr&) { ShowServicePending(); }
void OpenFindPane() { ShowServicePending(); }
void SearchBlanks() { ShowServicePending(); }
void SearchLibraries() { ShowServicePending(); }

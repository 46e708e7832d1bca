// A setup program whose file in use waits for the restart, with the pages a
// user meets then: the reboot page, the setup-incomplete page and a closing
// page; the wizard driver walks it, and the run after the restart. A "Yes"
// on the reboot page restarts nothing: under Wine a restart would end every
// program of the display.
#include "classlib/Buttons.h"
#include "classlib/Forms.h"
#include "engine/cmp_TInstall.h"
#include "engine/cmp_TUninstallEXE.h"
#include "setup/SetupMain.h"
#include "wizard/dlgcmp_TBadInstallationDlg.h"
#include "wizard/dlgcmp_TReboot.h"

namespace {
// The closing page after a good install (the wizard has none of its own).
class TRestartDoneForm : public TBaseInstallForm {
  QNT_PUBLISHED(TRestartDoneForm, TBaseInstallForm)
public:
  explicit TRestartDoneForm(TComponent* AOwner) : TBaseInstallForm(AOwner) {
    RegisterHandler("FinishBtnClick", this, &TRestartDoneForm::FinishBtnClick);
    ReadForm("TRESTARTDONEFORM");
    OkButtons = {FindChild<TBitBtn>(this, "FinishBtn")};
    SetDM(LinkToManager(dmAfterGoodInstall));
    SetOrder(10);
  }

private:
  void FinishBtnClick(TObject*) { Next(); }  // on the last page, Next finishes
};
QNT_PUBLISH(TRestartDoneForm);

class TRestartModule : public TDataModule {
  QNT_PUBLISHED(TRestartModule, TDataModule)
public:
  explicit TRestartModule(TComponent* AOwner) : TDataModule(AOwner) {
    RegisterClasses<TInstall, TInstallFileGroup, TInstallFile, TUninstallEXE>();
    RegisterClasses<TDialogManager, TRebootDlg, TBadInstallationDlg>();
    AddToBIFList(&TRestartDoneForm::StaticClassInfo(), nullptr, nullptr);
    ReadResource("TRESTARTMODULE");
  }
};
QNT_PUBLISH(TRestartModule);
}  // namespace

int main() {
  SystemRestart = [] { return true; };
  return SetupMain("Qnt Restart Walk", [] { new TRestartModule(Application); });
}

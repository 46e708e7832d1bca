// The setup program of Example Atlas: a wizard in English and Russian. The
// module's translator (MainTranslator) holds both languages' texts: the
// wizard's own that these pages show, and those of the closing page, which
// the program brings itself. The pages start in the Windows user's language
// (English where the translator does not know it); the language page, first,
// switches them.
#include "classlib/Buttons.h"
#include "classlib/ExtCtrls.h"
#include "classlib/Forms.h"
#include "engine/cmp_TInstall.h"
#include "engine/cmp_TUninstallEXE.h"
#include "foundation/translator/cmp_TTranslator.h"
#include "setup/SetupMain.h"
#include "wizard/dlgcmp_TCopyFile.h"
#include "wizard/dlgcmp_TSelectLanguage.h"
#include "wizard/dlgcmp_TWelcomeDlg.h"

namespace {
// The closing page. Its caption, its text and its button are English in
// its form; the wizard looks each up in the translator's English list by
// its wording and shows the text of the same number in the wizard language.
class TAtlasDoneForm : public TBaseInstallForm {
  QNT_PUBLISHED(TAtlasDoneForm, TBaseInstallForm)
public:
  explicit TAtlasDoneForm(TComponent* AOwner) : TBaseInstallForm(AOwner) {
    RegisterHandler("FormCreate", this, &TAtlasDoneForm::FormCreate);
    RegisterHandler("FinishBtnClick", this, &TAtlasDoneForm::FinishBtnClick);
    ReadForm("TATLASDONEFORM");
    SetDM(LinkToManager(dmAfterGoodInstall));
    SetOrder(10);
  }

private:
  void FormCreate(TObject*) {
    ThemeImage = FindChild<TImage>(this, "ThemeBitmap");
    ThemeImage->Picture()->LoadFromResourceName("INSTALLTHEME1");  // the wizard's own picture
    OkButtons = {FindChild<TBitBtn>(this, "FinishBtn")};
  }
  void FinishBtnClick(TObject*) { Next(); }
};
QNT_PUBLISH(TAtlasDoneForm);

class TAtlasModule : public TDataModule {
  QNT_PUBLISHED(TAtlasModule, TDataModule)
public:
  explicit TAtlasModule(TComponent* AOwner) : TDataModule(AOwner) {
    RegisterClasses<TInstall, TTranslator, TInstallFileGroup, TInstallFile, TUninstallEXE>();
    RegisterClasses<TDialogManager, TSelectLanguageDlg, TWelcomeDlg, TCopyFileDlg>();
    AddToBIFList(&TAtlasDoneForm::StaticClassInfo(), nullptr, nullptr);
    ReadResource("TATLASMODULE");
  }
};
QNT_PUBLISH(TAtlasModule);
}  // namespace

int main() {
  return SetupMain("Example Atlas 1.0", [] { new TAtlasModule(Application); });
}

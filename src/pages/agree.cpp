// The agreement page, which the user leaves only by typing AGREE or by
// cancelling, and the release-archive page, which offers the integrity test
// of the release archive.
#include "pages/agree.h"

#include "pages/integrity.h"
#include "pages/shown.h"
#include "pages/texts.h"
#include "platform/dos.h"
#include "platform/kit.h"
#include "release/run.h"
#include "screen/cells.h"
#include "screen/frames.h"
#include "screen/keys.h"
#include "screen/text.h"

static const PageText AgreementTexts[] = {
    {5, 2, AttrHighlight, "TERMS and CONDITIONS:"},
    {5, 25, AttrFrame, "Vendrake assumes absolutely no liability at all"},
    {6, 25, AttrFrame, "for loss of data or accidental telephone charges"},
    {7, 25, AttrFrame, "caused by Tarnwick, either directly or indirectly."},
    {9, 25, AttrHighlight, "Use this software at your own risk only."},
    {11, 25, AttrFrame, "Much effort has gone into making Tarnwick reliable as"},
    {12, 25, AttrFrame, "well as secure. Even so, defects not yet found could"},
    {13, 25, AttrFrame, "in theory cause a loss of data or accidental phone"},
    {14, 25, AttrFrame, "charges, for which the makers cannot be responsible,"},
    {15, 25, AttrFrame, "but they will gladly help you to resolve any real"},
    {16, 25, AttrFrame, "defects that you come across and report to them."},
    {18, 25, AttrHighlight, "To use this software, you must agree to these terms"},
    {19, 25, AttrHighlight, "unconditionally."},
    {21, 2, AttrFrame, "Type \"AGREE\" if you understand and accept ALL these terms: "},
    {21, 8, AttrHighlight, "AGREE"},
};

// The sixth line of the explanation is the archive name and " further.".
static const PageText ExplanationTexts[] = {
    {6, 5, AttrFrame, "The integrity test makes sure that the release file you are about to"},
    {7, 5, AttrFrame, "install has not been changed in any way since it was released, so the"},
    {8, 5, AttrFrame, "software reaches you exactly the way its author made it. If the test"},
    {9, 5, AttrFrame, "fails, you may still install it, but the copy is then not certified"},
    {10, 5, AttrFrame, "as an official release. In that case, please do not distribute your"},
};

static const char InstallerName[] = "TW-150.EXE";

static void AgreementPage() {
    PageFrame("SOFTWARE LICENSE AGREEMENT");
    StatusLine(AgreementStatus);
    WriteTexts(AgreementTexts, sizeof AgreementTexts / sizeof AgreementTexts[0]);
    FlushKeys();
    PString field;
    uint8_t key;
    do {
        FieldEditor(field, 5, 21, 62, AttrHighlight, key);
        UpperCase(field, field);
    } while (!PStrEqualLit(field, "AGREE") && key != KeyEsc);
    if (key == KeyEsc) CancelInstallation();
}

static void ReleaseArchivePage() {
    PString name; // the installer's name with ZIP for its extension
    PStrSetN(name, InstallerName, 7);
    PStrAppendLit(name, "ZIP");

    PageFrame("SOFTWARE INSTALLATION");
    BoxWithTitle(15, 10, 3, 58, "DIRECTORY CONTAINING RELEASE \"ZIP\" FILE");
    WriteTexts(ExplanationTexts, sizeof ExplanationTexts / sizeof ExplanationTexts[0]);
    PString line;
    PStrCopy(line, name);
    PStrAppendLit(line, " further.");
    WriteAt(line, 11, 5, AttrFrame);
    StatusLine(ArchiveStatus);
    ShowDirectoryField(ReleaseDirectory);

    DosFindRecord found;
    uint8_t key;
    do {
        key = EditDirectoryField(ReleaseDirectory);
        if (key != KeyF10) continue;
        PString path;
        PStrCopy(path, ReleaseDirectory);
        PStrAppendChar(path, '\\');
        PStrAppend(path, name);
        char pathz[256];
        if (!PStrToDosPath(path, "", pathz) || Int21FindFirst(pathz, DosAttrArchive, &found) < 0) {
            ShowPathError(path, ArchiveNotFound);
            key = 0;
        } else {
            path.len = 0;
            ShowErrorRow(path);
        }
    } while (key != KeyEsc && key != KeyF10);
    if (key == KeyF10) IntegrityTest(found.name, static_cast<int32_t>(found.size));
    ClearWindow();
    HideCursor();
}

void AgreementPages() {
    AgreementPage();
    ReleaseArchivePage();
}

/*
 * Lets the user enter a mask with a description and keeps the dialog open on OK while the mask
 * holds a forbidden character. InvalidMaskCharacters is the one source of that rule: IsValidMask
 * tests against it and InvalidMaskMessage lists it, and accept uses both with the current
 * MaskType. The height is settled in showEvent, because the description row can be hidden after
 * construction.
 */
#include "dialogs/FileMaskEditor.h"

#include "foundation/uTranslationSupport.h"
#include "foundation/widgets/uAppDialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

namespace {

constexpr int FormWidth = 361;
constexpr int FormHeight = 145;

// A control character is invisible in a message; its Unicode picture is not.
QString Visible(QChar AChar)
{
    // The pictures follow the order of codes 0 to 31: null becomes U+2400 and tab, code 9, becomes
    // U+2409. Characters from the space on are returned unchanged.
    return AChar.unicode() < 32 ? QString(QChar(0x2400 + AChar.unicode())) : QString(AChar);
}

const char *const LightStyle = "";
const char *const DarkStyle = R"(
#lMask { color: #DFDFDF; }
#lDescription { color: #FFFFFF; }
)";

} // namespace

QString InvalidMaskCharacters(TMaskType AMaskType)
{
    // The null character is forbidden for every type, the slash only for mtFileMask. QString keeps
    // its own length, so a null character is an ordinary element and does not end the string.
    return AMaskType == mtFileMask ? QStringLiteral("%1/").arg(QChar(0)) : QString(QChar(0));
}

bool IsValidMask(const QString &AMask, TMaskType AMaskType)
{
    const QString invalid = InvalidMaskCharacters(AMaskType);
    return std::none_of(AMask.cbegin(), AMask.cend(), [&](QChar c) { return invalid.contains(c); });
}

QString InvalidMaskMessage(TMaskType AMaskType)
{
    QString symbols;
    // Lists the whole forbidden set, not just what the mask contains.
    for (QChar c : InvalidMaskCharacters(AMaskType))
        symbols += Visible(c);
    return Translate(QStringLiteral("Please remove the following symbols from the mask: ")) + QStringLiteral(" ") +
           symbols + QStringLiteral("    ");
}

TfmFileMaskEditor::TfmFileMaskEditor(QWidget *AParent)
    : TCaptionDialog(QStringLiteral("fmFileMaskEditor"), QSize(FormWidth, FormHeight), AParent)
{
    FormCreate();
}

void TfmFileMaskEditor::FormCreate()
{
    SetCaption(Translate(QStringLiteral("Add mask")));
    setWindowTitle(Translate(QStringLiteral("File Mask Editor")));
    setAccessibleName(windowTitle());
    // With the width fixed, adjustSize in showEvent can change only the height.
    setFixedWidth(FormWidth);

    QWidget *body = Body();
    auto *grid = new QGridLayout(body);
    grid->setContentsMargins(14, 12, 14, 12);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    lMask = new QLabel(Translate(QStringLiteral("Mask")), body);
    lMask->setObjectName(QStringLiteral("lMask"));
    edMask = new QLineEdit(body);
    edMask->setObjectName(QStringLiteral("edMask"));
    edMask->setAccessibleName(lMask->text());
    lMask->setBuddy(edMask);
    lDescription = new QLabel(Translate(QStringLiteral("Description")), body);
    lDescription->setObjectName(QStringLiteral("lDescription"));
    edDescription = new QLineEdit(body);
    edDescription->setObjectName(QStringLiteral("edDescription"));
    edDescription->setAccessibleName(lDescription->text());
    lDescription->setBuddy(edDescription);
    grid->addWidget(lMask, 0, 0);
    grid->addWidget(edMask, 0, 1);
    grid->addWidget(lDescription, 1, 0);
    grid->addWidget(edDescription, 1, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    bOK = new QPushButton(Translate(QStringLiteral("OK")), body);
    bOK->setObjectName(QStringLiteral("bOK"));
    bOK->setDefault(true);
    bCancel = new QPushButton(Translate(QStringLiteral("Cancel")), body);
    bCancel->setObjectName(QStringLiteral("bCancel"));
    for (QPushButton *b : {bOK, bCancel}) {
        b->setAccessibleName(b->text());
        b->setMinimumWidth(80);
        buttons->addWidget(b);
    }
    grid->addLayout(buttons, 2, 0, 1, 2);
    connect(bOK, &QPushButton::clicked, this, &TfmFileMaskEditor::accept);
    connect(bCancel, &QPushButton::clicked, this, &TfmFileMaskEditor::reject);

    SetDialogStyle(QString::fromLatin1(LightStyle), QString::fromLatin1(DarkStyle));
    edMask->setFocus();
}

void TfmFileMaskEditor::showEvent(QShowEvent *AEvent)
{
    // The caller may have hidden the description row: the form takes its
    // full height only when it shows both rows.
    if (!AEvent->spontaneous()) {
        adjustSize();
        // isHidden reports an explicit hide, so it works before the window is on screen, when
        // isVisible would be false for both rows. With both rows, a hint of 130 gives 145 and one
        // of 160 gives 160.
        setFixedHeight(lDescription->isHidden() ? sizeHint().height() : std::max(FormHeight, sizeHint().height()));
    }
    TCaptionDialog::showEvent(AEvent);
}

void TfmFileMaskEditor::accept()
{
    // MaskType is read at this moment, so the value last set applies.
    if (!IsValidMask(edMask->text(), MaskType)) {
        TAppDialog::ShowMsgDialog(mtWarning, InvalidMaskMessage(MaskType), {QStringLiteral("OK")}, 1, false);
        edMask->setFocus();
        // Returning without the base call keeps the dialog open with the entered text intact.
        return;
    }
    TCaptionDialog::accept();
}

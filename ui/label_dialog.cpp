/*
 * Edits one title set's label in a buffer the caller owns; the buffer is written only on OK, so
 * Cancel leaves the old label in place.
 */
#include "ui/label_dialog.h"

#include <cstdio>
#include <cstring>

#include "burndeck/burndeck_resources.h"
#include "platform/i18n/i18n.h"

namespace {

// A text cut to its buffer may end inside a UTF-8 sequence: that partial character goes.
void TrimPartialCharacter(char* text)
{
    std::size_t n = std::strlen(text), start = n;
    while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80)
        --start;
    // Empty text, or nothing but continuation bytes, has no lead byte to measure and stays as it
    // is.
    if (start == 0)
        return;
    const unsigned char lead = static_cast<unsigned char>(text[start - 1]);
    // A lead of 0xE2 needs 3 bytes; followed by one continuation byte only 2 are there, so the
    // text ends before the lead.
    const std::size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (n - (start - 1) < need)
        text[start - 1] = '\0';
}

}  // namespace

// Label is kept as a pointer: it must outlive the dialog and have room for kMenuTextSize bytes.
LabelDialog::LabelDialog(ULONG dialogId, unsigned titleNumber, char* label)
    : CDialog(dialogId, nullptr, 0), TitleNumber(titleNumber), Label(label), Text(this, bdres::ID_LABEL_TEXT)
{}

LabelDialog::~LabelDialog() = default;

HWND LabelDialog::OnInitDialog(HWND focus)
{
    char title[64];
    std::snprintf(title, sizeof title, _("Label of title set %u"), TitleNumber);
    SetText(title);
    Text.SetTextLimit(Label, static_cast<LONG>(kMenuTextSize));
    return focus ? Text.Handle() : DEFAULT_FOCUS;
}

MRESULT LabelDialog::OnCommand(Message& m)
{
    switch (SHORT1FROMMP(m.mp1)) {
    case DID_OK:
        // Clears the whole buffer, so nothing of a longer old label remains after the new one's
        // end.
        std::memset(Label, 0, kMenuTextSize);
        Text.GetText(Label, static_cast<LONG>(kMenuTextSize));
        TrimPartialCharacter(Label);
        WinDismissDlg(Window, DID_OK);
        return nullptr;
    case DID_CANCEL: WinDismissDlg(Window, DID_CANCEL); return nullptr;
    default: return CDialog::OnCommand(m);
    }
}

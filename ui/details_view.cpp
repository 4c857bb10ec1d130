/*
 * Turns a container into a read-only details view with three messages in a fixed order: allocate
 * linked column records, insert them once they are filled from the table, then switch the view,
 * returning false as soon as one of them fails.
 */
#include "ui/details_view.h"

#include "pm/pmcnr.h"
#include "platform/i18n/i18n.h"

bool SetupDetailsView(HWND container, const DetailColumn* columns, ULONG count)
{
    auto* first = static_cast<FIELDINFO*>(
        WinSendMsg(container, CM_ALLOCDETAILFIELDINFO, MPFROMLONG(static_cast<LONG>(count)), nullptr));
    if (!first)
        return false;
    FIELDINFO* field = first;
    for (ULONG i = 0; i < count && field; ++i, field = field->pNextFieldInfo) {
        field->flData = columns[i].dataKind | columns[i].alignment | columns[i].separators | CFA_FIREADONLY;
        // The title takes the alignment of its cells, so both line up.
        field->flTitle = columns[i].alignment | CFA_FITITLEREADONLY;
        field->pTitleData = _(columns[i].title);  // the tables hold the English titles
        field->offStruct = columns[i].offset;
        field->cxWidth = 0;
        field->offTip = columns[i].tipOffset;
    }
    FIELDINFOINSERT insert{};
    insert.cb = sizeof insert;
    insert.pFieldInfoOrder = nullptr;
    insert.fInvalidateFieldInfo = TRUE;
    insert.cFieldInfoInsert = count;
    if (LONGFROMMR(WinSendMsg(container, CM_INSERTDETAILFIELDINFO, MPFROMP(first), MPFROMP(&insert))) <= 0)
        return false;
    CNRINFO info{};
    info.cb = sizeof info;
    // CMA_FLWINDOWATTR limits the change to this member, so the zeros in the rest of the structure
    // are not applied.
    info.flWindowAttr = CV_DETAIL | CA_DETAILSVIEWTITLES;
    return WinSendMsg(container, CM_SETCNRINFO, MPFROMP(&info), MPFROMLONG(CMA_FLWINDOWATTR)) != nullptr;
}

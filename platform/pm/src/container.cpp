// The container control in details view: a table view without grid over a table model that
// reads its cells straight from the records the container allocated.
#include "container.h"

#include "pm/pmcnr.h"

#include <QtCore/QAbstractTableModel>
#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QLocale>
#include <QtCore/QTime>
#include <QtCore/QTimer>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QTableView>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace pmq {
namespace {

// Field offsets count from the start of the record, so the caller's own data begins at this
// offset.
constexpr ULONG RecordHeader = sizeof(MINIRECORDCORE);
constexpr int FieldRole = Qt::UserRole + 1;  // the column's FIELDINFO flags

QColor SeparatorColor() { return QColor(128, 128, 128); }

// Owns the records and field infos that callers fill in. Allocating and showing are separate
// steps: sizes_ and fields_ hold what was allocated, while records_ with inserted_ and columns_
// hold the part on show. A record or field pointer from a caller is looked up in these before it
// is followed, so a foreign or stale one is refused.
class CnrModel : public QAbstractTableModel {
public:
    explicit CnrModel(QObject* parent) : QAbstractTableModel(parent) {}
    ~CnrModel() override { Release(); }  // no signals: the view may be gone already

    int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(records_.size());
    }
    int columnCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(columns_.size());
    }
    // Reads the record's memory at each call and caches nothing. An owner that changes a field in
    // place therefore sends CM_INVALIDATERECORD to have the new value painted.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount({}) || index.column() >= columnCount({}))
            return {};
        const FIELDINFO* fi = columns_[static_cast<size_t>(index.column())];
        const MINIRECORDCORE* record = records_[static_cast<size_t>(index.row())];
        if (role == Qt::DisplayRole)
            return CellText(record, fi);
        // The answer does not depend on the column, so the whole row of an alert record turns red.
        if (role == Qt::ForegroundRole && (record->flRecordAttr & CRA_ALERT))
            return QColor(176, 0, 0);
        // A column without tips of its own shows a long text whole in its tooltip.
        if (role == Qt::ToolTipRole && fi->offTip == 0 && (fi->flData & CFA_STRING))
            return ToolTip(CellText(record, fi));
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Alignment(fi->flData));
        if (role == FieldRole)
            return QVariant::fromValue<qulonglong>(fi->flData);
        if (role == Qt::ToolTipRole && fi->offTip != 0) {
            // The record holds a pointer to the tip at offTip, not the characters; a null pointer
            // or an empty text gives no tooltip.
            const char* tip = nullptr;
            if (ReadField(records_[static_cast<size_t>(index.row())], fi->offTip, &tip, sizeof tip) && tip && *tip)
                return QString::fromUtf8(tip);
        }
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || section < 0 || section >= columnCount({}))
            return {};
        const FIELDINFO* fi = columns_[static_cast<size_t>(section)];
        if (role == Qt::DisplayRole)
            return QString::fromUtf8(fi->pTitleData ? fi->pTitleData : "");
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Alignment(fi->flTitle) | Qt::AlignVCenter);
        // TitleHeader takes its separator lines from these flags, as SeparatorDelegate does from
        // those of the cells.
        if (role == FieldRole)
            return QVariant::fromValue<qulonglong>(fi->flData);
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // Cells are read-only: nothing is ever edited in place.
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    // A long text shows whole in its tooltip, broken into lines of about a hundred characters.
    static QVariant ToolTip(const QString& text)
    {
        constexpr int kLine = 100;
        // Up to 50 characters there is no tooltip.
        if (text.size() <= kLine / 2)
            return {};
        QString wrapped;
        int column = 0;
        for (const QString& word : text.split(QLatin1Char(' '))) {
            // The break replaces the blank before a word and never splits the word itself. At
            // column 96 a word of 5 would give 101 and starts a new line; at column 95 it still
            // fits the test, and with its blank the line ends at 101.
            if (column > 0 && column + word.size() > kLine) {
                wrapped += QLatin1Char('\n');
                column = 0;
            } else if (column > 0) {
                wrapped += QLatin1Char(' ');
                ++column;
            }
            wrapped += word;
            column += static_cast<int>(word.size());
        }
        return wrapped;
    }

    // ---- records ----
    MINIRECORDCORE* Alloc(ULONG extra, ULONG count)
    {
        // The bound on extra keeps the sum with the header size from overflowing.
        if (count == 0 || extra > 0x10000000u)
            return nullptr;
        MINIRECORDCORE* first = nullptr;
        MINIRECORDCORE* prev = nullptr;
        for (ULONG i = 0; i < count; ++i) {
            // Zeroed memory matters: fields not yet filled in read as null or 0, and the last
            // record's link ends the chain.
            auto* r = static_cast<MINIRECORDCORE*>(std::calloc(1, RecordHeader + extra));
            if (!r) {
                // The caller gets the whole chain or nothing, so the records made before the
                // failure are given back.
                FreeChain(first);
                return nullptr;
            }
            r->cb = RecordHeader;
            // The record's cb counts the header alone; this entry is where ReadField learns the
            // full size.
            sizes_[r] = RecordHeader + extra;
            if (prev)
                prev->preccNextRecord = r;
            else
                first = r;
            prev = r;
        }
        return first;
    }
    bool Known(MINIRECORDCORE* r) const { return r && sizes_.count(r); }
    bool Inserted(MINIRECORDCORE* r) const { return inserted_.count(r) != 0; }
    int RowOf(MINIRECORDCORE* r) const
    {
        // The set turns away unknown pointers at once, and the linear walk is paid for by inserted
        // records alone.
        if (!Inserted(r))
            return -1;
        for (size_t i = 0; i < records_.size(); ++i)
            if (records_[i] == r)
                return static_cast<int>(i);
        return -1;
    }
    // Checks the whole chain before the model is touched, so a refusal (0) leaves the list as it
    // was. On success the result is the new total number of records, not the number added.
    LONG Insert(MINIRECORDCORE* first, const RECORDINSERT* ri)
    {
        if (!ri || ri->cRecordsInsert == 0)
            return 0;
        std::vector<MINIRECORDCORE*> batch;
        std::unordered_set<MINIRECORDCORE*> seen;  // a chain that runs into itself is refused
        MINIRECORDCORE* r = first;
        for (ULONG i = 0; i < ri->cRecordsInsert; ++i, r = r->preccNextRecord) {
            // Known comes first because the loop step reads the link inside r: a null or foreign
            // pointer must end the walk before it is followed. A chain shorter than the announced
            // count is refused this way too.
            if (!Known(r) || Inserted(r) || !seen.insert(r).second)
                return 0;
            batch.push_back(r);
        }
        int at = static_cast<int>(records_.size());
        if (ri->pRecordOrder == CMA_TOP) {
            at = 0;
        } else if (ri->pRecordOrder != CMA_END) {
            // Any other order value is the record to insert behind: if it sits in row 2, the batch
            // starts at row 3.
            int after = RowOf(static_cast<MINIRECORDCORE*>(ri->pRecordOrder));
            if (after < 0)
                return 0;
            at = after + 1;
        }
        // Qt takes the last row inclusively: two records at row 3 are announced as rows 3 to 4.
        beginInsertRows({}, at, at + static_cast<int>(batch.size()) - 1);
        records_.insert(records_.begin() + at, batch.begin(), batch.end());
        // Both lists must be complete before endInsertRows, whose signal makes the view run the
        // owner's filter over the new records.
        for (MINIRECORDCORE* b : batch)
            inserted_.insert(b);
        endInsertRows();
        return static_cast<LONG>(records_.size());
    }
    // Takes records out of the list and returns how many remain, or -1 with nothing removed when a
    // named record is not in the list. A count of 0 means all records, and list is then ignored.
    LONG Remove(MINIRECORDCORE* const* list, USHORT count, USHORT options)
    {
        std::vector<MINIRECORDCORE*> victims;
        if (count == 0)
            victims.assign(records_.begin(), records_.end());
        else if (!list)
            return -1;
        for (USHORT i = 0; i < count; ++i) {
            if (!Inserted(list[i]))
                return -1;
            victims.push_back(list[i]);
        }
        // Rows that follow each other go in one removal: the view handles a range at the cost
        // of one row, and removing the oldest lines of a long list stays cheap.
        // The walk stops at the last victim, so removing the oldest rows never visits the rest.
        std::unordered_set<MINIRECORDCORE*> wanted(victims.begin(), victims.end());  // named twice: once
        std::vector<int> rows;
        rows.reserve(wanted.size());
        for (size_t i = 0; i < records_.size() && rows.size() < wanted.size(); ++i)
            if (wanted.count(records_[i]))
                rows.push_back(static_cast<int>(i));
        // Runs are removed from the back, so the row numbers still waiting in rows stay valid.
        // With rows 0, 1, 2, 7 and 8 the first pass removes 7 to 8 and the second 0 to 2.
        for (size_t end = rows.size(); end > 0;) {
            size_t begin = end - 1;
            while (begin > 0 && rows[begin - 1] == rows[begin] - 1)
                --begin;
            const int first = rows[begin];
            const int last = rows[end - 1];
            beginRemoveRows({}, first, last);
            // The pointers are copied out first, since they are still needed for the flags and the
            // freeing once the rows are erased.
            std::vector<MINIRECORDCORE*> gone(records_.begin() + first, records_.begin() + last + 1);
            records_.erase(records_.begin() + first, records_.begin() + last + 1);
            for (MINIRECORDCORE* r : gone) {
                inserted_.erase(r);
                // A record kept by its owner may be inserted again, and must not come back marked
                // as selected.
                r->flRecordAttr &= ~static_cast<ULONG>(CRA_SELECTED | CRA_CURSORED);
            }
            endRemoveRows();
            // Freeing waits until the view has been told the rows are gone. Without CMA_FREE the
            // records stay allocated, to be inserted again or freed with CM_FREERECORD.
            if (options & CMA_FREE)
                for (MINIRECORDCORE* r : gone)
                    FreeOne(r);
            end = begin;
        }
        return static_cast<LONG>(records_.size());
    }
    bool Free(MINIRECORDCORE* const* list, USHORT count)
    {
        if (!list)
            return false;
        // A record still in the list may not be freed, as the view would go on reading it. The
        // whole request is checked before the first free, so a refusal changes nothing.
        for (USHORT i = 0; i < count; ++i)
            if (!Known(list[i]) || Inserted(list[i]))
                return false;
        for (USHORT i = 0; i < count; ++i)
            FreeOne(list[i]);
        return true;
    }
    bool Invalidate(MINIRECORDCORE* const* list, USHORT count)
    {
        // Without rows or columns there is no valid index to announce and nothing on screen to
        // refresh, so the request counts as done.
        if (records_.empty() || columns_.empty())
            return true;
        if (count == 0) {
            emit dataChanged(index(0, 0), index(rowCount({}) - 1, columnCount({}) - 1));
            return true;
        }
        if (!list)
            return false;
        for (USHORT i = 0; i < count; ++i) {
            int row = RowOf(list[i]);
            // Records named before the unknown one have been announced by now; they are still
            // repainted although the result is false.
            if (row < 0)
                return false;
            emit dataChanged(index(row, 0), index(row, columnCount({}) - 1));
        }
        return true;
    }
    // Gives null outside the list, which lets QueryRecord step past either end, or ask an empty
    // list for its first record, without a test of its own.
    MINIRECORDCORE* At(int row) const
    {
        return row >= 0 && row < rowCount({}) ? records_[static_cast<size_t>(row)] : nullptr;
    }
    size_t Count() const { return records_.size(); }

    // ---- columns ----
    FIELDINFO* AllocFields(ULONG count)
    {
        // A count of 0 or above 1000 is refused before anything is allocated.
        if (count == 0 || count > 1000)
            return nullptr;
        FIELDINFO* first = nullptr;
        FIELDINFO* prev = nullptr;
        for (ULONG i = 0; i < count; ++i) {
            auto* fi = static_cast<FIELDINFO*>(std::calloc(1, sizeof(FIELDINFO)));
            fi->cb = sizeof(FIELDINFO);
            // Membership here is what InsertFields and FreeFields accept as proof that a pointer
            // came from this container.
            fields_.insert(fi);
            if (prev)
                prev->pNextFieldInfo = fi;
            else
                first = fi;
            prev = fi;
        }
        return first;
    }
    LONG InsertFields(FIELDINFO* first, const FIELDINFOINSERT* fii)
    {
        if (!fii || fii->cFieldInfoInsert == 0)
            return 0;
        std::vector<FIELDINFO*> batch;
        FIELDINFO* fi = first;
        for (ULONG i = 0; i < fii->cFieldInfoInsert; ++i, fi = fi->pNextFieldInfo) {
            // A field info can be a column just once, and one from elsewhere is refused. The check
            // comes before the loop step follows the link.
            if (!fi || !fields_.count(fi) || std::find(columns_.begin(), columns_.end(), fi) != columns_.end())
                return 0;
            batch.push_back(fi);
        }
        // At the start (CMA_FIRST), after a given column, or at the end (nullptr, CMA_END).
        size_t at = columns_.size();
        // CMA_FIRST arrives in the pointer member as a small number, so it is compared as a
        // pointer value and not followed. A pointer that is no current column leaves the new ones
        // at the end.
        if (fii->pFieldInfoOrder == reinterpret_cast<FIELDINFO*>(static_cast<std::uintptr_t>(CMA_FIRST))) {
            at = 0;
        } else if (auto it = std::find(columns_.begin(), columns_.end(), fii->pFieldInfoOrder); it != columns_.end()) {
            at = static_cast<size_t>(it - columns_.begin()) + 1;
        }
        // A reset makes the view read everything anew, and with that it drops its selection and
        // current row.
        beginResetModel();
        columns_.insert(columns_.begin() + static_cast<long>(at), batch.begin(), batch.end());
        endResetModel();
        return static_cast<LONG>(columns_.size());
    }
    bool FreeFields(FIELDINFO* const* list, USHORT count)
    {
        if (!list)
            return false;
        // A field info in use as a column cannot be freed. Columns are not taken out singly, so
        // one that was inserted lives until FreeAll or the destructor.
        for (USHORT i = 0; i < count; ++i)
            if (!fields_.count(list[i]) || std::find(columns_.begin(), columns_.end(), list[i]) != columns_.end())
                return false;
        for (USHORT i = 0; i < count; ++i) {
            fields_.erase(list[i]);
            std::free(list[i]);
        }
        return true;
    }
    size_t FieldCount() const { return columns_.size(); }

    // Used while the view is still alive: the lists are emptied inside a model reset, so the view
    // has let go of the rows and columns before Release frees their memory.
    void FreeAll()
    {
        beginResetModel();
        records_.clear();
        inserted_.clear();
        columns_.clear();
        endResetModel();
        Release();
    }

private:
    // Frees what was allocated whether or not it was ever inserted. The sets end up empty, so the
    // destructor's second call after FreeAll finds nothing to do.
    void Release()
    {
        records_.clear();
        inserted_.clear();
        columns_.clear();
        for (auto& [r, size] : sizes_)
            std::free(r);
        sizes_.clear();
        for (FIELDINFO* fi : fields_)
            std::free(fi);
        fields_.clear();
    }
    static Qt::Alignment Alignment(ULONG fl)
    {
        // Centring wins when both bits are set, and left is what remains when neither is.
        if (fl & CFA_CENTER)
            return Qt::AlignHCenter | Qt::AlignVCenter;
        if (fl & CFA_RIGHT)
            return Qt::AlignRight | Qt::AlignVCenter;
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
    // Reads a field only when it lies wholly inside the record.
    bool ReadField(const MINIRECORDCORE* r, ULONG offset, void* out, size_t size) const
    {
        auto it = sizes_.find(const_cast<MINIRECORDCORE*>(r));
        // Compares against the space left instead of adding offset and size. In a record of 48
        // bytes an 8-byte pointer at offset 44 is refused, because 8 is more than the 4 bytes
        // left.
        if (it == sizes_.end() || offset > it->second || size > it->second - offset)
            return false;
        std::memcpy(out, reinterpret_cast<const char*>(r) + offset, size);
        return true;
    }
    // The column's type flag decides how the bytes at offStruct are read. A null string pointer, a
    // field outside the record or a type not handled here gives an empty cell.
    QString CellText(const MINIRECORDCORE* r, const FIELDINFO* fi) const
    {
        if (fi->flData & CFA_STRING) {
            const char* s = nullptr;
            return ReadField(r, fi->offStruct, &s, sizeof s) && s ? QString::fromUtf8(s) : QString();
        }
        if (fi->flData & CFA_ULONG) {
            ULONG v = 0;
            return ReadField(r, fi->offStruct, &v, sizeof v) ? QString::number(v) : QString();
        }
        if (fi->flData & CFA_TIME) {
            CTIME t{};
            if (!ReadField(r, fi->offStruct, &t, sizeof t))
                return {};
            return QLocale::system().toString(QTime(t.hours, t.minutes, t.seconds), TimeFormat());
        }
        return {};
    }
    static QString TimeFormat()
    {
        // The system's long time format without its time zone.
        static const QString format = [] {
            // Worked out once and then kept, since it is needed for each time cell painted. A
            // format such as "h:mm:ss t" loses its t and then the blank before it.
            QString f = QLocale::system().timeFormat(QLocale::LongFormat);
            f.remove(QLatin1Char('t'));
            return f.trimmed();
        }();
        return format;
    }
    // The caller must have taken the record out of records_ and inserted_ first; dropping the size
    // makes later lookups of the pointer fail.
    void FreeOne(MINIRECORDCORE* r)
    {
        sizes_.erase(r);
        std::free(r);
    }
    void FreeChain(MINIRECORDCORE* first)
    {
        while (first) {
            // The link lies inside the memory about to be freed, so it is read first.
            MINIRECORDCORE* next = first->preccNextRecord;
            FreeOne(first);
            first = next;
        }
    }

    // A deque, because long lists lose their oldest records at the front and gain new ones at the
    // back.
    std::deque<MINIRECORDCORE*> records_;  // in item order
    // The same pointers as records_, kept for quick membership tests; the two must change
    // together.
    std::unordered_set<MINIRECORDCORE*> inserted_;
    std::unordered_map<MINIRECORDCORE*, ULONG> sizes_;  // every allocated record, with its size
    // The columns on show, in order from the left; each is also in fields_.
    std::vector<FIELDINFO*> columns_;
    // Every allocated field info, shown or not.
    std::unordered_set<FIELDINFO*> fields_;
};

// Vertical separators after the columns that ask for one.
class SeparatorDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The cell is painted first, so that the line also shows over a selected row's background.
        QStyledItemDelegate::paint(painter, option, index);
        if (index.data(FieldRole).toULongLong() & CFA_SEPARATOR) {
            painter->save();
            painter->setPen(SeparatorColor());
            painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
            painter->restore();
        }
    }
    // Rows are all as tall as the first; widths are the container's business (FitColumns), so
    // laying out the rows measures no text.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (rowHeight_ <= 0)
            rowHeight_ = QStyledItemDelegate::sizeHint(option, index).height();
        return QSize(1, rowHeight_);
    }

private:
    // 0 means not measured yet; the first row asked about sets it.
    mutable int rowHeight_ = 0;
};

// Horizontal separators under the titles that ask for one.
class TitleHeader : public QHeaderView {
public:
    explicit TitleHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}
    // The tree view asks for it at every layout of its rows; it changes only with the titles.
    QSize sizeHint() const override
    {
        // The cached hint is measured again after the number of columns changes, or after
        // changeEvent threw it away for a new font or style.
        if (!hint_.isValid() || hintSections_ != count()) {
            hint_ = QHeaderView::sizeHint();
            hintSections_ = count();
        }
        return hint_;
    }

protected:
    void changeEvent(QEvent* e) override
    {
        if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange)
            hint_ = QSize();
        QHeaderView::changeEvent(e);
    }
    void paintSection(QPainter* painter, const QRect& rect, int section) const override
    {
        QHeaderView::paintSection(painter, rect, section);
        ULONG fl = static_cast<ULONG>(model()->headerData(section, Qt::Horizontal, FieldRole).toULongLong());
        painter->save();
        painter->setPen(SeparatorColor());
        if (fl & CFA_HORZSEPARATOR)
            painter->drawLine(rect.bottomLeft(), rect.bottomRight());
        if (fl & CFA_SEPARATOR)
            painter->drawLine(rect.topRight(), rect.bottomRight());
        painter->restore();
    }

private:
    mutable QSize hint_;
    mutable int hintSections_ = -1;
};

// Changes to the records are painted together, at most once a frame: a list that gains a line
// for every message a tool prints stays smooth, however fast the lines come.
constexpr int PaintIntervalMs = 16;

// The table view, with painting held back to one pass per interval. Changed() starts the timer and
// watches the top-level window; while the timer runs, eventFilter swallows that window's update
// requests and remembers that there was one. When the timer ends, Repaint() fits the columns and
// posts the request again.
class CnrView : public QTableView {
public:
    explicit CnrView(QWidget* parent) : QTableView(parent)
    {
        paintTimer_.setSingleShot(true);
        paintTimer_.setInterval(PaintIntervalMs);
        QObject::connect(&paintTimer_, &QTimer::timeout, this, [this] { Repaint(); });
    }
    ~CnrView() override
    {
        // A request held back must not be lost with the container: the window would never paint.
        if (requestHeld_ && held_)
            QCoreApplication::postEvent(held_, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
    }
    // The cast holds because CreateContainer gives the view this model and nothing here replaces
    // it.
    CnrModel* Model() const { return static_cast<CnrModel*>(model()); }
    // The records changed: paint them with whatever else changes within the interval. The
    // window's repaint requests wait meanwhile; drawing it on demand (grab, render) still works.
    void Changed()
    {
        // A running timer is not started again. Otherwise a steady stream of changes would keep
        // pushing the paint back and the list would stand still.
        if (paintTimer_.isActive())
            return;
        QWidget* top = window();
        // The view may have moved to another top-level window since the last change, so the filter
        // moves along and the old window gets its updates again.
        if (top != held_) {
            if (held_)
                held_->removeEventFilter(this);
            top->installEventFilter(this);
            held_ = top;
        }
        paintTimer_.start();
    }
    bool removing = false;  // the view's own moves of the selection are not the user's

    // Rows the filter does not keep are hidden, from `first` on.
    void SetFilter(CNRFILTER filter, void* user)
    {
        // The filter and its user word are kept, because rows inserted later are put through it as
        // well. Invalidating a record does not filter it again; setting the filter anew does.
        filter_ = filter;
        filterUser_ = user;
        ApplyFilter(0, model()->rowCount() - 1);
    }
    void ApplyFilter(int first, int last)
    {
        for (int row = first; row <= last; ++row) {
            const MINIRECORDCORE* r = Model()->At(row);
            // Without a filter each row is shown again, which is how a filter is taken off.
            setRowHidden(row, filter_ != nullptr && r != nullptr && !filter_(r, filterUser_));
        }
    }
    // The rows shown (selected ones, or all), each its cells joined by two blanks, one a line.
    QString RowsText(bool selectedOnly) const
    {
        QString text;
        for (int row = 0; row < model()->rowCount(); ++row) {
            // Hidden rows are left out even when they are selected, so a copy holds just what the
            // user can see.
            if (isRowHidden(row) || (selectedOnly && !selectionModel()->isRowSelected(row, {})))
                continue;
            QStringList cells;
            for (int c = 0; c < model()->columnCount(); ++c)
                cells << model()->index(row, c).data().toString();
            text += cells.join(QStringLiteral("  ")) + QLatin1Char('\n');
        }
        return text;
    }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->matches(QKeySequence::Copy)) {
            // With nothing selected the clipboard keeps its content. The key counts as handled all
            // the same, so the base view does not copy the current cell instead.
            if (QString text = RowsText(true); !text.isEmpty())
                QGuiApplication::clipboard()->setText(text);
            e->accept();
            return;
        }
        QTableView::keyPressEvent(e);
    }
    // End goes to the last record even before any record was current (the tree view would
    // take the first).
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        int rows = model()->rowCount();
        if (action == MoveEnd && rows > 0)
            return model()->index(rows - 1, 0);
        return QTableView::moveCursor(action, modifiers);
    }
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // Several requests within the interval collapse into one flag. Once the timer has run out
        // the test fails, and the request that Repaint posts goes through.
        if (watched == held_ && e->type() == QEvent::UpdateRequest && paintTimer_.isActive()) {
            requestHeld_ = true;
            return true;
        }
        return QTableView::eventFilter(watched, e);
    }

private:
    // Column widths follow their contents (titles and the rows in view); the last one fills the rest.
    // A last column of short texts keeps room for them: the widest column before it gives way,
    // down to its title's width, and shows its long texts cut.
    void FitColumns()
    {
        // With a single column there is nothing to fit, as the last one stretches by itself.
        int last = horizontalHeader()->count() - 1;
        if (last <= 0)
            return;
        QFontMetrics fm(font());
        // An empty list has no row at the top and indexAt answers -1, hence the lower bound.
        int first = std::max(0, indexAt(QPoint(0, 0)).row());
        // Just the rows in view are measured, so the cost does not grow with the list. Dividing by
        // the text height overestimates, because rows are 4 pixels taller: a view of 400 with text
        // of 16 gives 25 + 2 rows where 20 fit.
        int rows = std::min(model()->rowCount(), first + viewport()->height() / std::max(1, fm.height()) + 2);
        auto need = [&](int c) {
            int width = horizontalHeader()->sectionSizeHint(c);
            for (int row = first; row < rows; ++row)
                width = std::max(width, CellWidth(model()->index(row, c).data().toString()));
            return width;
        };
        std::vector<int> widths(static_cast<std::size_t>(last));
        int total = 0, widest = 0;
        for (int c = 0; c < last; ++c) {
            // The current width is a lower bound, so columns do not jump back and forth while
            // scrolling, and one the user has widened stays wide.
            widths[c] = std::max(need(c), horizontalHeader()->sectionSize(c));
            total += widths[c];
            if (widths[c] > widths[widest])
                widest = c;
        }
        const int lastNeed = need(last);
        const int room = viewport()->width();
        // With a room of 600, columns of 60 and 500 and a last one needing 100, the total of 660
        // is 60 too many and the widest shrinks to 440. A last column that needs more than half
        // the room gets no such help.
        if (lastNeed <= room / 2 && total + lastNeed > room) {
            const int floor = horizontalHeader()->sectionSizeHint(widest);
            widths[widest] = std::max(floor, widths[widest] - (total + lastNeed - room));
        }
        for (int c = 0; c < last; ++c)
            if (widths[c] != horizontalHeader()->sectionSize(c))
                horizontalHeader()->resizeSection(c, widths[c]);
    }

public:
    // What a cell needs to show `text` whole.
    int CellWidth(const QString& text) const
    {
        // The blank space left and right of the text: a focus margin of 2 gives 2 * 3 + 4 = 10
        // pixels. ContainerCellShownWhole measures with the same method, so both agree on when a
        // text is cut.
        const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 4;
        return QFontMetrics(font()).horizontalAdvance(text) + margin;
    }

private:
    void Repaint()
    {
        // The widths are set before the request is released, so that the one paint which follows
        // already shows them.
        FitColumns();
        if (requestHeld_ && held_)
            QCoreApplication::postEvent(held_, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
        requestHeld_ = false;
    }

    QTimer paintTimer_;
    CNRFILTER filter_ = nullptr;
    void* filterUser_ = nullptr;
    QPointer<QWidget> held_;  // the window whose repaint requests wait
    // Set when an update request was swallowed; it has to be posted again by Repaint or the
    // destructor.
    bool requestHeld_ = false;
};

CnrView* ViewOf(Wnd* w) { return w && w->kind == Kind::Container ? static_cast<CnrView*>(w->widget.data()) : nullptr; }

// Copies the view's selection into the records' CRA_SELECTED bits and then tells the owner. It
// takes the handle and looks the window up, since a signal may arrive when the window is already
// gone.
void SyncEmphasis(HWND hwnd)
{
    Wnd* w = Find(hwnd);
    CnrView* view = ViewOf(w);
    // While records are being removed the selection moves by itself, and neither the bits nor the
    // owner may follow it.
    if (!view || view->removing)
        return;
    CnrModel* m = view->Model();
    QModelIndexList selected = view->selectionModel()->selectedRows();
    for (int row = 0; row < m->rowCount({}); ++row)
        m->At(row)->flRecordAttr &= ~static_cast<ULONG>(CRA_SELECTED);
    for (const QModelIndex& i : selected)
        if (MINIRECORDCORE* r = m->At(i.row()))
            r->flRecordAttr |= CRA_SELECTED;
    // Comes last, so an owner that asks for the selected records from within the notification
    // finds the new bits.
    NotifyControl(w, CN_EMPHASIS);
}

// True when a record still carries the selection emphasis it had before the last change.
bool QueryEmphasisBefore(CnrView* view)
{
    // Remove clears the bit of the records it takes out, so after a removal a set bit means that a
    // selected record is still in the list.
    CnrModel* m = view->Model();
    for (int row = 0; row < static_cast<int>(m->Count()); ++row)
        if (m->At(row)->flRecordAttr & CRA_SELECTED)
            return true;
    return false;
}

// The low word of mp2 is the command, and mp1 is the record to step from, used by CMA_NEXT and
// CMA_PREV alone. Null answers a step past either end as well as a record that is not in the list.
MRESULT QueryRecord(CnrModel* m, MPARAM mp1, MPARAM mp2)
{
    USHORT cmd = SHORT1FROMMP(mp2);
    auto* r = static_cast<MINIRECORDCORE*>(mp1);
    switch (cmd) {
    case CMA_FIRST: return m->At(0);
    case CMA_LAST: return m->At(static_cast<int>(m->Count()) - 1);
    case CMA_NEXT:
    case CMA_PREV: {
        int row = m->RowOf(r);
        if (row < 0)
            return nullptr;
        return m->At(cmd == CMA_NEXT ? row + 1 : row - 1);
    }
    default: return nullptr;
    }
}

MRESULT QueryEmphasis(CnrModel* m, MPARAM mp1, MPARAM mp2)
{
    USHORT emphasis = SHORT1FROMMP(mp2);
    int start = 0;
    // The search starts behind the given record, so an owner walks the matches by passing each
    // result back in. With rows 2 and 5 selected, CMA_FIRST gives the record of row 2, that one
    // gives row 5, and that one null.
    if (ULONGFROMMP(mp1) != CMA_FIRST) {
        start = m->RowOf(static_cast<MINIRECORDCORE*>(mp1));
        if (start < 0)
            return nullptr;
        ++start;
    }
    for (int row = start; row < static_cast<int>(m->Count()); ++row)
        if (m->At(row)->flRecordAttr & emphasis)
            return m->At(row);
    return nullptr;
}

MRESULT SetEmphasis(CnrView* view, MPARAM mp1, MPARAM mp2)
{
    CnrModel* m = view->Model();
    int row = m->RowOf(static_cast<MINIRECORDCORE*>(mp1));
    // Selection is the one emphasis that can be set here; a request without its bit is answered
    // with FALSE.
    if (row < 0 || !(SHORT2FROMMP(mp2) & CRA_SELECTED))
        return MRFROMLONG(FALSE);
    QModelIndex index = m->index(row, 0);
    // One record selected takes the place of another; with multiple selection it joins them.
    const bool single = view->selectionMode() == QAbstractItemView::SingleSelection;
    auto flags = QItemSelectionModel::Rows |
        (!SHORT1FROMMP(mp2) ? QItemSelectionModel::Deselect
             : single       ? QItemSelectionModel::ClearAndSelect
                            : QItemSelectionModel::Select);
    // The record's own bit is not touched here. The view's selectionChanged signal runs
    // SyncEmphasis, which sets the bits and notifies the owner just as after a click.
    view->selectionModel()->select(index, flags);
    // Moves the keyboard cursor to the record; NoUpdate keeps this from altering the selection
    // just made.
    if (SHORT1FROMMP(mp2))
        view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    return MRFROMLONG(TRUE);
}

MRESULT SetInfo(CnrView* view, MPARAM mp1, MPARAM mp2)
{
    auto* info = static_cast<const CNRINFO*>(mp1);
    if (!info)
        return MRFROMLONG(FALSE);
    // mp2 names the members of CNRINFO to take over. The window attributes are acted on, and other
    // flags are accepted without effect.
    if (ULONGFROMMP(mp2) & CMA_FLWINDOWATTR) {
        // Only the details view exists; its titles show when asked for.
        view->horizontalHeader()->setVisible((info->flWindowAttr & CA_DETAILSVIEWTITLES) != 0);
        // The full attribute word is kept with the view so that QueryInfo can give it back,
        // including bits that change nothing on screen.
        view->setProperty("pmcnrattr", QVariant::fromValue<qulonglong>(info->flWindowAttr));
    }
    return MRFROMLONG(TRUE);
}

MRESULT QueryInfo(CnrView* view, MPARAM mp1, MPARAM mp2)
{
    auto* info = static_cast<CNRINFO*>(mp1);
    ULONG size = ULONGFROMMP(mp2);
    if (!info || size == 0)
        return MRFROMLONG(0);
    CNRINFO full{};
    full.cb = sizeof full;
    full.flWindowAttr = static_cast<ULONG>(view->property("pmcnrattr").toULongLong());
    full.cRecords = static_cast<ULONG>(view->Model()->Count());
    full.cFields = static_cast<ULONG>(view->Model()->FieldCount());
    // The answer is built whole and then cut to the caller's size, so a shorter structure gets
    // just its leading members. The result is the number of bytes written.
    size = std::min<ULONG>(size, sizeof full);
    std::memcpy(info, &full, size);
    return MRFROMLONG(static_cast<LONG>(size));
}

}  // namespace

// Builds the view with its model, header and delegate, which are its children and go with it. The
// model must be set before the signals are connected, because setModel gives the view the
// selection model whose changes are followed below.
QWidget* CreateContainer(Wnd* w, QWidget* parent)
{
    auto* view = new CnrView(parent);
    auto* model = new CnrModel(view);
    view->setHorizontalHeader(new TitleHeader(view));
    view->setModel(model);
    view->setItemDelegate(new SeparatorDelegate(view));
    view->setShowGrid(false);
    view->setWordWrap(false);
    view->verticalHeader()->hide();
    // One fixed height for all rows spares the view from measuring them, however long the list
    // gets.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 4);
    view->horizontalHeader()->setHighlightSections(false);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    // CCS_SINGLESEL wins over WS_MULTISELECT, and without either the selection is single too.
    view->setSelectionMode((w->style & CCS_SINGLESEL) || !(w->style & WS_MULTISELECT)
                               ? QAbstractItemView::SingleSelection
                               : QAbstractItemView::ExtendedSelection);
    view->horizontalHeader()->setSectionsMovable(false);
    // The last column takes the width that is left over, so FitColumns sets the widths of the
    // others and not of this one.
    view->horizontalHeader()->setStretchLastSection(true);
    // Columns start as narrow as their titles and grow with what they show, so a details view of
    // many short columns (a number, a length) leaves its room to the wide ones.
    view->horizontalHeader()->setDefaultSectionSize(view->fontMetrics().horizontalAdvance(QStringLiteral("MMMM")));
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Titles stay hidden until CM_SETCNRINFO brings CA_DETAILSVIEWTITLES.
    view->horizontalHeader()->setVisible(false);
    auto changed = [view] { view->Changed(); };
    QObject::connect(model, &QAbstractItemModel::rowsInserted, view, changed);
    // The view connected its own slots in setModel, so it already has the new rows when
    // ApplyFilter hides some of them.
    QObject::connect(model, &QAbstractItemModel::rowsInserted, view,
                     [view](const QModelIndex&, int first, int last) { view->ApplyFilter(first, last); });
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, view, changed);
    QObject::connect(model, &QAbstractItemModel::dataChanged, view, changed);
    QObject::connect(model, &QAbstractItemModel::modelReset, view, changed);
    // The connections below capture the handle instead of the window pointer, so a late signal
    // finds no window and does nothing.
    HWND hwnd = w->hwnd;
    QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, view,
                     [hwnd](const QItemSelection&, const QItemSelection&) { SyncEmphasis(hwnd); });
    QObject::connect(view, &QAbstractItemView::activated, view, [hwnd](const QModelIndex&) {
        if (Wnd* c = Find(hwnd))
            NotifyControl(c, CN_ENTER);
    });
    return view;
}

// Carries out the container's messages on the model and the view. A window without a container
// view, and a message not listed, get a null result.
MRESULT ContainerProc(Wnd* w, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    CnrView* view = ViewOf(w);
    if (!view)
        return nullptr;
    CnrModel* m = view->Model();
    // Meaningful just for the messages whose mp1 is an array of records; the others read mp1 in
    // their own way.
    auto* list = static_cast<MINIRECORDCORE* const*>(mp1);
    switch (msg) {
    case CM_ALLOCRECORD: return m->Alloc(ULONGFROMMP(mp1), SHORT1FROMMP(mp2));
    case CM_FREERECORD: return MRFROMLONG(m->Free(list, SHORT1FROMMP(mp2)) ? TRUE : FALSE);
    case CM_INSERTRECORD:
        return MRFROMLONG(m->Insert(static_cast<MINIRECORDCORE*>(mp1), static_cast<const RECORDINSERT*>(mp2)));
    case CM_REMOVERECORD: {
        // A removed selected record takes the selection with it; the view would pass it on.
        view->removing = true;
        LONG left = m->Remove(list, SHORT1FROMMP(mp2), SHORT2FROMMP(mp2));
        // In single selection Qt's view picks a neighbour when the current row goes. If no
        // remaining record carries the selected bit, that pick is dropped, and with the removing
        // flag still up the owner hears nothing of it.
        if (!QueryEmphasisBefore(view))
            view->selectionModel()->clearSelection();
        view->removing = false;
        return MRFROMLONG(left);
    }
    case CM_INVALIDATERECORD: return MRFROMLONG(m->Invalidate(list, SHORT1FROMMP(mp2)) ? TRUE : FALSE);
    case CM_QUERYRECORD: return QueryRecord(m, mp1, mp2);
    case CM_QUERYRECORDEMPHASIS: return QueryEmphasis(m, mp1, mp2);
    case CM_SETRECORDEMPHASIS: return SetEmphasis(view, mp1, mp2);
    case CM_ALLOCDETAILFIELDINFO: return m->AllocFields(SHORT1FROMMP(mp1));
    case CM_INSERTDETAILFIELDINFO:
        return MRFROMLONG(m->InsertFields(static_cast<FIELDINFO*>(mp1), static_cast<const FIELDINFOINSERT*>(mp2)));
    case CM_FREEDETAILFIELDINFO:
        return MRFROMLONG(m->FreeFields(static_cast<FIELDINFO* const*>(mp1), SHORT1FROMMP(mp2)) ? TRUE : FALSE);
    case CM_SETCNRINFO: return SetInfo(view, mp1, mp2);
    // mp1 is the filter function, null to show all rows, and mp2 is handed to it unchanged.
    case CM_FILTER: view->SetFilter(reinterpret_cast<CNRFILTER>(mp1), mp2); return MRFROMLONG(TRUE);
    case CM_QUERYCNRINFO: return QueryInfo(view, mp1, mp2);
    case WM_DESTROY:
        m->FreeAll();  // records and field infos go with the container
        return nullptr;
    default: return nullptr;
    }
}

namespace {

// Sends `code` to the owner of the container the focus is in; false when the focused window of
// ours is not a container.
bool NotifyFocusedContainer(QWidget* focus, USHORT code)
{
    // The focus may be in an inner widget that is no window of ours, so the walk goes up to the
    // first that is. That one decides: if it is no container, a container further up is not told.
    for (QWidget* p = focus; p; p = p->parentWidget()) {
        Wnd* w = WndOfWidget(p);
        if (!w)
            continue;
        if (w->kind != Kind::Container)
            return false;
        NotifyControl(w, code);
        return true;
    }
    return false;
}

}  // namespace

bool ContainerHelp(QWidget* focus) { return NotifyFocusedContainer(focus, CN_HELP); }

// Delete is the one key passed on; for others the result is false and no notification is sent.
bool ContainerKey(QWidget* focus, USHORT vk) { return vk == VK_DELETE && NotifyFocusedContainer(focus, CN_KEY); }

bool ContainerCellShownWhole(QAbstractItemView* view, int row, int column)
{
    // Item views of another kind fail the cast and get false, as do rows and columns outside the
    // table.
    auto* table = dynamic_cast<CnrView*>(view);
    if (table == nullptr || column < 0 || column >= table->model()->columnCount() || row < 0 ||
        row >= table->model()->rowCount())
        return false;
    // A text that needs 130 pixels in a column of 120 is cut, so the answer is false.
    return table->CellWidth(table->model()->index(row, column).data().toString()) <= table->columnWidth(column);
}

}  // namespace pmq

/*
 * Keeps the lines of the folder list and of the activity log and shows them in list views that
 * stay cheap with many rows. An activity line waits in a pending store until a flush, by timer or
 * by the caller, moves the whole batch into the shown store as one row insertion. The view answers
 * an insertion by measuring the new lines and laying itself out at once, with one row size for all
 * rows. Store and row count must change between the begin and end calls of the model, or the views
 * lose step with it.
 */
#include "ui/line_views.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>
#include <algorithm>

#include "ui/handler_guard.h"

namespace morwick {

namespace {

// The lines the model keeps, as Qt reads text, without a copy.
QStringView ViewOf(std::u16string_view text) {
  // The result only borrows the characters, so it must be used or copied before the line's block
  // is dropped.
  return QStringView(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// ---- FolderListModel ----

FolderListModel::FolderListModel(QObject* parent) : QAbstractListModel(parent) {}

// The list can be longer than what the views know of; shown_ is the number of rows announced so
// far. With shown_ at 3 and 5 folders in the list, rows 3 to 4 are inserted in one step.
void FolderListModel::AnnounceAppended() {
  const int count = list_.Count();
  // Nothing new means no signal: an insertion whose last row lies before its first is not valid in
  // Qt.
  if (count <= shown_) return;
  beginInsertRows(QModelIndex(), shown_, count - 1);
  // Raised before endInsertRows, because the views ask rowCount() while that call runs.
  shown_ = count;
  endInsertRows();
}

void FolderListModel::DeleteAt(int index) {
  // Brings shown_ level with the list first. Otherwise setting it to the list's count below would
  // take in appended rows that no view was told about.
  AnnounceAppended();
  if (index < 0 || index >= shown_) return;
  beginRemoveRows(QModelIndex(), index, index);
  list_.Delete(index);
  shown_ = list_.Count();
  endRemoveRows();
}

void FolderListModel::Clear() {
  // A reset covers announced and unannounced folders alike, so nothing has to be announced first.
  beginResetModel();
  list_.Clear();
  shown_ = 0;
  endResetModel();
}

int FolderListModel::rowCount(const QModelIndex& parent) const {
  // A valid parent is a row of this flat list, and rows have no children.
  return parent.isValid() ? 0 : shown_;
}

QVariant FolderListModel::data(const QModelIndex& index, int role) const {
  // Views ask from inside Qt, where nothing may throw: never read past the list.
  const int row = index.row();
  if (role != Qt::DisplayRole || !index.isValid() || row >= shown_ || row >= list_.Count())
    return {};
  return QString::fromStdU16String(list_.At(row));
}

// ---- LineBlocks ----

LineBlocks::Block& LineBlocks::RoomFor(std::size_t units) {
  // A line goes into the newest block only if it fits there whole; otherwise the rest of that
  // block stays unused. No line is split between blocks, so At can return it as one view.
  if (!blocks_.empty() && blocks_.back().room - blocks_.back().used >= units) return blocks_.back();
  Block block;
  // A line longer than kBlockUnits gets a block of exactly its own length.
  block.room = std::max(units, kBlockUnits);
  // The memory is left uninitialised, since Append writes each unit before a span refers to it.
  block.units = std::make_unique_for_overwrite<char16_t[]>(block.room);
  blocks_.push_back(std::move(block));
  return blocks_.back();
}

void LineBlocks::Append(std::u16string_view line) {
  // Spans hold 32-bit lengths, so a longer line is cut to what they can express. An empty line
  // takes no units but still gets a span, and so still counts as a line.
  const std::size_t length = std::min<std::size_t>(line.size(), UINT32_MAX);
  Block& block = RoomFor(length);
  std::copy_n(line.data(), length, block.units.get() + block.used);
  // Blocks carry running numbers, so spans stay right when blocks are dropped at the front: with
  // first_block_ at 5 and three blocks, the last is number 7, and it keeps that number once the
  // first two are gone.
  const auto number = static_cast<std::uint32_t>(first_block_ + (blocks_.size() - 1));
  spans_.push_back(
      {number, static_cast<std::uint32_t>(block.used), static_cast<std::uint32_t>(length)});
  block.used += length;
}

// A block before the oldest line's is free. With no line left, the last
// block stays, emptied, for the next lines.
void LineBlocks::DropOldest(std::size_t count) {
  count = std::min(count, spans_.size());
  spans_.erase(spans_.begin(), spans_.begin() + static_cast<std::ptrdiff_t>(count));
  // The number of blocks to free. If the oldest line left is in block 7 and first_block_ is 5, two
  // go. With no line left, all but the last go, and none if there is no block at all.
  const std::size_t keep_from = spans_.empty()
                                    ? blocks_.size() - std::min<std::size_t>(blocks_.size(), 1)
                                    : spans_.front().block - first_block_;
  blocks_.erase(blocks_.begin(), blocks_.begin() + static_cast<std::ptrdiff_t>(keep_from));
  first_block_ += static_cast<std::uint32_t>(keep_from);
  // No span points into the block any more, so it can be filled again from its start.
  if (spans_.empty() && !blocks_.empty()) blocks_.front().used = 0;
}

// Index 0 is the oldest line, and the index must be below the number of lines. The view stays
// valid while more lines are appended, because a block's text does not move.
std::u16string_view LineBlocks::At(std::size_t index) const {
  const Span& span = spans_[index];
  // The cast keeps the difference right when the 32-bit numbering wraps: block 0 after
  // first_block_ 4294967295 is at position 1.
  const Block& block = blocks_[static_cast<std::uint32_t>(span.block - first_block_)];
  return {block.units.get() + span.start, span.length};
}

// ---- ActivityLogModel ----

ActivityLogModel::ActivityLogModel(int capacity, QObject* parent)
    : QAbstractListModel(parent), capacity_(std::max(1, capacity)) {
  flush_timer_.setSingleShot(true);
  flush_timer_.setInterval(kFlushIntervalMs);
  // The timer calls from inside Qt, so the flush runs behind RunHandler and no exception can
  // unwind through Qt's frames.
  connect(&flush_timer_, &QTimer::timeout, this, [this] { RunHandler([this] { Flush(); }); });
}

void ActivityLogModel::Add(std::u16string_view line) {
  // More than a ring's worth of waiting lines would only be dropped.
  if (pending_.size() == static_cast<std::size_t>(capacity_)) pending_.DropOldest(1);
  pending_.Append(line);
  // Counts each line given, including those that are dropped before a view sees them.
  ++total_added_;
  // A running timer is not restarted, so a steady stream of lines cannot keep putting the flush
  // off.
  if (!flushed_by_caller_ && !flush_timer_.isActive()) flush_timer_.start();
}

void ActivityLogModel::Add(const QString& line) {
  const QStringView view(line);
  Add(std::u16string_view(view.utf16(), static_cast<std::size_t>(view.size())));
}

void ActivityLogModel::SetFlushedByCaller(bool on) {
  flushed_by_caller_ = on;
  // Switching back to the timer must start it if lines are waiting; otherwise they would stay
  // unseen until the next Add or Flush.
  if (on)
    flush_timer_.stop();
  else if (!pending_.empty())
    flush_timer_.start();
}

void ActivityLogModel::Flush() {
  flush_timer_.stop();
  if (pending_.empty()) return;
  const int adding = static_cast<int>(pending_.size());
  // With 90 lines shown, 20 waiting and a capacity of 100, the 10 oldest go. Add keeps the waiting
  // lines within the capacity, so the overflow is never more than the rows there are.
  const int overflow = rowCount() + adding - capacity_;
  if (overflow > 0) DropOldest(overflow);
  // The new rows come in on top, yet the lines are appended at the end of the store, because
  // LineAt counts from that end.
  beginInsertRows(QModelIndex(), 0, adding - 1);
  for (std::size_t line = 0; line < pending_.size(); ++line) shown_.Append(pending_.At(line));
  endInsertRows();
  pending_.Clear();
}

QStringList ActivityLogModel::Lines() {
  // Reading the lines therefore also hands the waiting ones to the views.
  Flush();
  QStringList lines;
  lines.reserve(rowCount());
  for (int row = 0; row < rowCount(); ++row) lines.append(ViewOf(LineAt(row)).toString());
  return lines;
}

void ActivityLogModel::DropOldest(int count) {
  const int rows = rowCount();
  // The oldest lines are the bottom rows: dropping 10 of 90 removes rows 80 to 89. The count must
  // lie between 1 and the number of rows.
  beginRemoveRows(QModelIndex(), rows - count, rows - 1);
  shown_.DropOldest(static_cast<std::size_t>(count));
  endRemoveRows();
}

std::u16string_view ActivityLogModel::LineAt(int row) const {
  // Turns the store's order round: of 5 lines, row 0 is entry 4 and row 4 is entry 0. The row is
  // not checked here, so callers must stay within rowCount().
  return shown_.At(shown_.size() - 1 - static_cast<std::size_t>(row));
}

QModelIndex ActivityLogModel::index(int row, int column, const QModelIndex& parent) const {
  if (parent.isValid() || column != 0 || row < 0 || row >= rowCount()) return {};
  return createIndex(row, 0);
}

int ActivityLogModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

QVariant ActivityLogModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount()) return {};
  return ViewOf(LineAt(index.row())).toString();
}

Qt::ItemFlags ActivityLogModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// ---- UniformLineDelegate ----

UniformLineDelegate::UniformLineDelegate(QListView* view, int min_height, RowSpacing spacing)
    : QStyledItemDelegate(view), view_(view), min_height_(min_height), spacing_(spacing) {}

void UniformLineDelegate::NoteLine(QStringView line) {
  // Only ever raises the width, so the rows stay wide enough for each line noted.
  widest_ = std::max(widest_, EstimatedWidth(line));
}

// Shaping a whole line costs microseconds; adding up the advances of its
// characters, each measured once, costs a few nanoseconds per character.
// Kerning and ligatures only narrow a line, so the sum is not short of what
// is drawn.
int UniformLineDelegate::EstimatedWidth(QStringView line) {
  const QFont font = view_->font();
  // The table has one entry per UTF-16 unit, with -1 for those not yet measured. Its figures hold
  // for one font only, so another font starts it afresh.
  if (advances_.empty() || font != advances_font_) {
    advances_.assign(0x10000, -1);
    advances_font_ = font;
  }
  const QFontMetrics metrics(font);
  long long width = 0;
  for (qsizetype i = 0; i < line.size(); ++i) {
    const QChar unit = line[i];
    // A surrogate pair is one character in two units and has to be measured as a whole; the extra
    // step below passes over its second half.
    if (unit.isHighSurrogate() && i + 1 < line.size() && line[i + 1].isLowSurrogate()) {
      width += metrics.horizontalAdvance(line.mid(i, 2).toString());  // rare: measured each time
      ++i;
      continue;
    }
    int& advance = advances_[unit.unicode()];
    if (advance < 0) advance = metrics.horizontalAdvance(unit);
    width += advance;
  }
  // The cap of 16777216 keeps the value within an int and leaves room for the margins that
  // sizeHint adds.
  return static_cast<int>(std::min<long long>(width, 1 << 24));
}

// The views use one size for all rows, so the hint for any row has to cover the widest line noted:
// a base width of 300 with a widest line of 500 gives 508.
QSize UniformLineDelegate::sizeHint(const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
  const QSize base = QStyledItemDelegate::sizeHint(option, index);
  const int text_margins = 8;
  const int line =
      spacing_ == RowSpacing::kFontLine ? QFontMetrics(view_->font()).height() : base.height();
  return QSize(std::max(base.width(), widest_ + text_margins), std::max(line, min_height_));
}

// ---- SteadyScrollBar ----

SteadyScrollBar::SteadyScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent) {}

// The look is the slider's rectangle, whether the value is at either end, and whether there is
// nothing to scroll. Two equal looks count as the same picture.
SteadyScrollBar::Look SteadyScrollBar::CurrentLook() const {
  QStyleOptionSlider option;
  initStyleOption(&option);
  return Look{
      style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
      value() == minimum(), value() == maximum(), minimum() == maximum()};
}

void SteadyScrollBar::sliderChange(SliderChange change) {
  const bool range_or_steps = change == SliderRangeChange || change == SliderStepsChange;
  // Added rows change the range, but in a long list often move the slider by less than a pixel;
  // the repaint is then left out. Changes of the value always go through, as does any change
  // before the first paint.
  if (range_or_steps && painted_ && *painted_ == CurrentLook()) return;
  QScrollBar::sliderChange(change);
}

void SteadyScrollBar::paintEvent(QPaintEvent* event) {
  QScrollBar::paintEvent(event);
  // Taken at the paint and not at each change, so that small changes add up against what is on
  // screen until one shows.
  painted_ = CurrentLook();
}

// ---- TLineListView ----

TLineListView::TLineListView(QWidget* parent, int min_row_height, RowSpacing spacing)
    : QListView(parent), delegate_(new UniformLineDelegate(this, min_row_height, spacing)) {
  setItemDelegate(delegate_);
  // The list then asks for one size instead of measuring each row, which is why the delegate has
  // to know the widest line.
  setUniformItemSizes(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setTextElideMode(Qt::ElideNone);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBar(new SteadyScrollBar(Qt::Vertical, this));
  setHorizontalScrollBar(new SteadyScrollBar(Qt::Horizontal, this));
}

void TLineListView::setModel(QAbstractItemModel* model) {
  // The base class connects its own slots first, and slots run in the order of connection, so the
  // view knows of new rows before the handler below lays them out. The model must not be null.
  QListView::setModel(model);
  connect(model, &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex&, int first, int last) {
            // The widths come first, because the layout below asks the delegate for its size hint.
            NoteRows(first, last);
            // Laid out now rather than from a timer in a later pump: the
            // rows, the scroll bar and the viewport then change in one
            // paint instead of a paint before the layout and one after.
            executeDelayedItemsLayout();
          });
  // Rows already in the model are never signalled as inserted, so they are measured here.
  if (model->rowCount() > 0) NoteRows(0, model->rowCount() - 1);
}

// The activity lines are measured where the model keeps them: a QString
// made of each would cost an allocation per line.
void TLineListView::NoteRows(int first, int last) {
  if (const auto* lines = dynamic_cast<const ActivityLogModel*>(model())) {
    for (int row = first; row <= last; ++row) delegate_->NoteLine(ViewOf(lines->LineAt(row)));
    return;
  }
  for (int row = first; row <= last; ++row)
    delegate_->NoteLine(model()->index(row, 0).data().toString());
}

QStringList TLineListView::SelectedLines() const {
  QModelIndexList rows = selectionModel()->selectedRows();
  // The selection model promises no order of rows, so they are sorted to be copied as they stand
  // on screen.
  std::sort(rows.begin(), rows.end(),
            [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  QStringList lines;
  for (const QModelIndex& row : rows) lines.append(row.data().toString());
  return lines;
}

void TLineListView::keyPressEvent(QKeyEvent* event) {
  // The base class would copy the current row alone; here all selected lines are copied, one per
  // line. With nothing selected the clipboard keeps its content, and the key still counts as
  // handled.
  if (event == QKeySequence::Copy) {
    const QStringList lines = SelectedLines();
    if (!lines.isEmpty()) QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
    event->accept();
    return;
  }
  QListView::keyPressEvent(event);
}

// ---- TListBoxView ----

TListBoxView::TListBoxView(QWidget* parent, int item_height)
    : TLineListView(parent, item_height, RowSpacing::kFontLine) {
  setSelectionMode(QAbstractItemView::SingleSelection);
}

// Other buttons reach no row: the press still focuses the view (Qt does
// that before the view sees it) and the context menu follows on its own
// event.
void TListBoxView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) TLineListView::mousePressEvent(event);
}

void TListBoxView::mouseReleaseEvent(QMouseEvent* event) {
  // Filtered like the press, so that the base class gets no release whose press it never saw.
  if (event->button() == Qt::LeftButton) TLineListView::mouseReleaseEvent(event);
}

void TListBoxView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) TLineListView::mouseDoubleClickEvent(event);
}

void TListBoxView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
  // Must be worked out before the base class is called, which may already move the selection off
  // the rows that go.
  bool selected_goes = false;
  for (const QModelIndex& row : selectionModel()->selectedRows())
    selected_goes =
        selected_goes || (row.parent() == parent && row.row() >= start && row.row() <= end);
  // QAbstractItemView moves the current entry, and with it the selection,
  // to a neighbour here.
  TLineListView::rowsAboutToBeRemoved(parent, start, end);
  // No neighbour inherits the selection: removing selected row 2 leaves nothing selected, while
  // removing row 0 leaves the selection on the same entry.
  if (selected_goes) selectionModel()->clearSelection();
}

}  // namespace morwick

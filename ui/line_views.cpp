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

// ---- FolderListModel ----

FolderListModel::FolderListModel(QObject* parent) : QAbstractListModel(parent) {}

void FolderListModel::AnnounceAppended() {
  const int count = list_.Count();
  if (count <= shown_) return;
  beginInsertRows(QModelIndex(), shown_, count - 1);
  shown_ = count;
  endInsertRows();
}

void FolderListModel::DeleteAt(int index) {
  AnnounceAppended();
  if (index < 0 || index >= shown_) return;
  beginRemoveRows(QModelIndex(), index, index);
  list_.Delete(index);
  shown_ = list_.Count();
  endRemoveRows();
}

void FolderListModel::Clear() {
  beginResetModel();
  list_.Clear();
  shown_ = 0;
  endResetModel();
}

int FolderListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : shown_;
}

QVariant FolderListModel::data(const QModelIndex& index, int role) const {
  // Views ask from inside Qt, where nothing may throw: never read past the list.
  const int row = index.row();
  if (role != Qt::DisplayRole || !index.isValid() || row >= shown_ || row >= list_.Count())
    return {};
  return QString::fromStdU16String(list_.At(row));
}

// ---- ActivityLogModel ----

ActivityLogModel::ActivityLogModel(int capacity, QObject* parent)
    : QAbstractListModel(parent), capacity_(std::max(1, capacity)) {
  flush_timer_.setSingleShot(true);
  flush_timer_.setInterval(kFlushIntervalMs);
  connect(&flush_timer_, &QTimer::timeout, this, [this] { RunHandler([this] { Flush(); }); });
}

void ActivityLogModel::Add(const QString& line) {
  pending_.push_back(line);
  ++total_added_;
  // More than a ring's worth of waiting lines would only be dropped.
  if (pending_.size() > static_cast<std::size_t>(capacity_))
    pending_.erase(pending_.begin(), pending_.end() - capacity_);
  if (!flushed_by_caller_ && !flush_timer_.isActive()) flush_timer_.start();
}

void ActivityLogModel::SetFlushedByCaller(bool on) {
  flushed_by_caller_ = on;
  if (on)
    flush_timer_.stop();
  else if (!pending_.empty())
    flush_timer_.start();
}

void ActivityLogModel::Flush() {
  flush_timer_.stop();
  if (pending_.empty()) return;
  const int adding = static_cast<int>(pending_.size());
  const int overflow = count_ + adding - capacity_;
  if (overflow > 0) DropOldest(overflow);
  beginInsertRows(QModelIndex(), 0, adding - 1);
  for (const QString& line : pending_) Push(line);
  endInsertRows();
  pending_.clear();
}

QStringList ActivityLogModel::Lines() {
  Flush();
  QStringList lines;
  lines.reserve(count_);
  for (int row = 0; row < count_; ++row) lines.append(LineAt(row));
  return lines;
}

void ActivityLogModel::DropOldest(int count) {
  beginRemoveRows(QModelIndex(), count_ - count, count_ - 1);
  count_ -= count;  // their slots are the next ones Push overwrites
  endRemoveRows();
}

void ActivityLogModel::Push(const QString& line) {
  if (ring_.size() < static_cast<std::size_t>(capacity_)) {
    ring_.push_back(line);
    newest_ = static_cast<int>(ring_.size()) - 1;
  } else {
    newest_ = (newest_ + 1) % capacity_;
    ring_[newest_] = line;
  }
  ++count_;
}

const QString& ActivityLogModel::LineAt(int row) const {
  const int size = static_cast<int>(ring_.size());
  return ring_[(newest_ - row + size) % size];
}

QModelIndex ActivityLogModel::index(int row, int column, const QModelIndex& parent) const {
  if (parent.isValid() || column != 0 || row < 0 || row >= count_) return {};
  return createIndex(row, 0);
}

int ActivityLogModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : count_;
}

QVariant ActivityLogModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= count_) return {};
  return LineAt(index.row());
}

Qt::ItemFlags ActivityLogModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// ---- UniformLineDelegate ----

UniformLineDelegate::UniformLineDelegate(QListView* view, int min_height, RowSpacing spacing)
    : QStyledItemDelegate(view), view_(view), min_height_(min_height), spacing_(spacing) {}

void UniformLineDelegate::NoteLine(const QString& line) {
  widest_ = std::max(widest_, EstimatedWidth(line));
}

// Shaping a whole line costs microseconds; adding up the advances of its
// characters, each measured once, costs a few nanoseconds per character.
// Kerning and ligatures only narrow a line, so the sum is not short of what
// is drawn.
int UniformLineDelegate::EstimatedWidth(const QString& line) {
  const QFont font = view_->font();
  if (advances_.empty() || font != advances_font_) {
    advances_.assign(0x10000, -1);
    advances_font_ = font;
  }
  const QFontMetrics metrics(font);
  long long width = 0;
  for (qsizetype i = 0; i < line.size(); ++i) {
    const QChar unit = line[i];
    if (unit.isHighSurrogate() && i + 1 < line.size() && line[i + 1].isLowSurrogate()) {
      width += metrics.horizontalAdvance(line.mid(i, 2));  // rare: measured each time
      ++i;
      continue;
    }
    int& advance = advances_[unit.unicode()];
    if (advance < 0) advance = metrics.horizontalAdvance(unit);
    width += advance;
  }
  return static_cast<int>(std::min<long long>(width, 1 << 24));
}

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

SteadyScrollBar::Look SteadyScrollBar::CurrentLook() const {
  QStyleOptionSlider option;
  initStyleOption(&option);
  return Look{
      style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
      value() == minimum(), value() == maximum(), minimum() == maximum()};
}

void SteadyScrollBar::sliderChange(SliderChange change) {
  const bool range_or_steps = change == SliderRangeChange || change == SliderStepsChange;
  if (range_or_steps && painted_ && *painted_ == CurrentLook()) return;
  QScrollBar::sliderChange(change);
}

void SteadyScrollBar::paintEvent(QPaintEvent* event) {
  QScrollBar::paintEvent(event);
  painted_ = CurrentLook();
}

// ---- TLineListView ----

TLineListView::TLineListView(QWidget* parent, int min_row_height, RowSpacing spacing)
    : QListView(parent), delegate_(new UniformLineDelegate(this, min_row_height, spacing)) {
  setItemDelegate(delegate_);
  setUniformItemSizes(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setTextElideMode(Qt::ElideNone);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBar(new SteadyScrollBar(Qt::Vertical, this));
  setHorizontalScrollBar(new SteadyScrollBar(Qt::Horizontal, this));
}

void TLineListView::setModel(QAbstractItemModel* model) {
  QListView::setModel(model);
  connect(model, &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex&, int first, int last) {
            NoteRows(first, last);
            // Laid out now rather than from a timer in a later pump: the
            // rows, the scroll bar and the viewport then change in one
            // paint instead of a paint before the layout and one after.
            executeDelayedItemsLayout();
          });
  if (model->rowCount() > 0) NoteRows(0, model->rowCount() - 1);
}

void TLineListView::NoteRows(int first, int last) {
  for (int row = first; row <= last; ++row)
    delegate_->NoteLine(model()->index(row, 0).data().toString());
}

QStringList TLineListView::SelectedLines() const {
  QModelIndexList rows = selectionModel()->selectedRows();
  std::sort(rows.begin(), rows.end(),
            [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  QStringList lines;
  for (const QModelIndex& row : rows) lines.append(row.data().toString());
  return lines;
}

void TLineListView::keyPressEvent(QKeyEvent* event) {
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
  if (event->button() == Qt::LeftButton) TLineListView::mouseReleaseEvent(event);
}

void TListBoxView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) TLineListView::mouseDoubleClickEvent(event);
}

void TListBoxView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
  bool selected_goes = false;
  for (const QModelIndex& row : selectionModel()->selectedRows())
    selected_goes =
        selected_goes || (row.parent() == parent && row.row() >= start && row.row() <= end);
  // QAbstractItemView moves the current entry, and with it the selection,
  // to a neighbour here.
  TLineListView::rowsAboutToBeRemoved(parent, start, end);
  if (selected_goes) selectionModel()->clearSelection();
}

}  // namespace morwick

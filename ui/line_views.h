// The window's two line lists: the target folder list lvPathList over the
// core's TargetFolderList, and the activity view reLog over a bounded ring
// of lines, newest first.
//
// The activity view keeps the cost of a line flat however many lines came
// before: the lines live in a ring of fixed capacity (the oldest are
// dropped; the general log keeps every line), views are told about new
// lines in batches (one insertion per batch, at most about ten batches a
// second, and whenever someone reads the lines), and every row has the same
// size, so a batch measures only the lines it adds. QListView's own pass
// over its rows after a batch is linear in the rows held, which the ring
// bounds: about 2.5 ms a batch at 100,000 rows.
//
// UI thread only.
#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QScrollBar>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTimer>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "transform/folder_list.h"

namespace morwick {

// The folder list's rows are the entries of its TargetFolderList, which the
// model owns and which stays the one place the entries live: the list lasts
// exactly as long as the model that views read it through. Entries appended
// to the list directly (by the folder walk) appear in views at
// AnnounceAppended.
class FolderListModel : public QAbstractListModel {
 public:
  explicit FolderListModel(QObject* parent = nullptr);

  TargetFolderList& List() { return list_; }
  const TargetFolderList& List() const { return list_; }

  // Tells views about the entries appended since the last call.
  void AnnounceAppended();
  // Removes the entry at `index` (nothing outside the list).
  void DeleteAt(int index);
  void Clear();

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  TargetFolderList list_;
  int shown_ = 0;  // rows views know of: list_.Count() but for unannounced appends
};

// Lines kept back to back in blocks of UTF-16 units, oldest first: a line
// costs its units and twelve bytes, not a string and an allocation of its
// own, and dropping the oldest lines frees whole blocks. A line longer than
// a block gets a block of its own.
class LineBlocks {
 public:
  static constexpr std::size_t kBlockUnits = std::size_t{1} << 15;

  // A line of more than 2^32 - 1 units keeps that many.
  void Append(std::u16string_view line);
  void DropOldest(std::size_t count);
  void Clear() { DropOldest(size()); }
  std::size_t size() const { return spans_.size(); }
  bool empty() const { return spans_.empty(); }
  // 0: the oldest line held. Valid until the line is dropped.
  std::u16string_view At(std::size_t index) const;
  std::size_t BlocksHeld() const { return blocks_.size(); }

 private:
  struct Block {
    std::unique_ptr<char16_t[]> units;
    std::size_t room = 0;
    std::size_t used = 0;
  };
  // Blocks are numbered in the order they were made; the numbers may wrap,
  // as only their differences are used.
  struct Span {
    std::uint32_t block;
    std::uint32_t start;
    std::uint32_t length;
  };
  Block& RoomFor(std::size_t units);

  std::deque<Block> blocks_;
  std::uint32_t first_block_ = 0;  // the number of blocks_.front()
  std::deque<Span> spans_;
};

// The activity lines, row 0 the newest. Add queues a line; Flush hands the
// queued lines to views in one insertion (dropping the oldest rows first
// when the ring is full).
class ActivityLogModel : public QAbstractListModel {
 public:
  static constexpr int kDefaultCapacity = 100000;
  // Longest wait between a line's Add and its showing in a view.
  static constexpr int kFlushIntervalMs = 100;

  explicit ActivityLogModel(int capacity = kDefaultCapacity, QObject* parent = nullptr);

  void Add(std::u16string_view line);
  void Add(const QString& line);
  void Flush();
  // While on, lines wait for the caller's Flush instead of the model's own
  // timer. Off again,
  // the timer takes over the lines still waiting.
  void SetFlushedByCaller(bool on);
  // The lines added and not yet in the views.
  int Waiting() const { return static_cast<int>(pending_.size()); }
  int Capacity() const { return capacity_; }
  // Every line ever added, shown or dropped.
  long long TotalAdded() const { return total_added_; }
  // The lines now held, newest first (flushes first).
  QStringList Lines();
  // The text of a row held, without making a QString of it; valid until
  // the next Flush.
  std::u16string_view LineAt(int row) const;

  // Without QAbstractListModel's two virtual calls for the bounds: a view's
  // layout asks for the index of every row held, after every batch.
  QModelIndex index(int row, int column = 0,
                    const QModelIndex& parent = QModelIndex()) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  void DropOldest(int count);

  int capacity_;
  LineBlocks shown_;    // the rows, oldest first: row 0 is the last
  LineBlocks pending_;  // at most capacity_ lines, oldest first
  long long total_added_ = 0;
  bool flushed_by_caller_ = false;
  QTimer flush_timer_;
};

// How far apart rows are: the style's spacing (its margins around the
// text), or just the font's line height, as a list box of a given item
// height draws when the font allows it.
enum class RowSpacing { kStyle, kFontLine };

// Gives every row the same size: one line high (at least `min_height`) and
// as wide as the widest line noted, so that the horizontal scroll bar
// reaches the end of every line while views lay rows out without measuring
// each one.
class UniformLineDelegate : public QStyledItemDelegate {
 public:
  UniformLineDelegate(QListView* view, int min_height, RowSpacing spacing);
  // Widens the rows when `line` is wider than any noted before.
  void NoteLine(QStringView line);
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  int EstimatedWidth(QStringView line);

  QListView* view_;
  int min_height_;
  RowSpacing spacing_;
  int widest_ = 0;
  // Advance of each UTF-16 code unit in advances_font_, -1 until measured.
  std::vector<int> advances_;
  QFont advances_font_;
};

// A scroll bar that repaints on a change of its range or steps only when
// that changes what it draws: the slider's place and length, and which
// ends it stands at. The activity view's range grows with every batch of a
// run, long after the slider has shrunk to its shortest at the top.
class SteadyScrollBar : public QScrollBar {
 public:
  SteadyScrollBar(Qt::Orientation orientation, QWidget* parent);

 protected:
  void sliderChange(SliderChange change) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Look {
    QRect slider;
    bool at_minimum;
    bool at_maximum;
    bool no_range;
    friend bool operator==(const Look&, const Look&) = default;
  };
  Look CurrentLook() const;
  std::optional<Look> painted_;
};

// A read-only list of lines with uniform rows over one of the models above.
// Ctrl+C copies the selected lines, top to bottom, one per line.
class TLineListView : public QListView {
 public:
  TLineListView(QWidget* parent, int min_row_height, RowSpacing spacing = RowSpacing::kStyle);
  // Sets the model and notes the width of every row it inserts.
  void setModel(QAbstractItemModel* model) override;
  // The lines now selected, top to bottom.
  QStringList SelectedLines() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void NoteRows(int first, int last);
  UniformLineDelegate* delegate_;
};

// A single-selection line list that selects like the Windows list box: only
// the left button selects (a right-click leaves the selection as it is, for
// the pop-up menu to act on), and when the selected entry is removed no
// entry is selected, where QListView would select the next one. Its rows
// are `item_height` apart, or the font's line height where that is more.
class TListBoxView : public TLineListView {
 public:
  TListBoxView(QWidget* parent, int item_height);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
};

}  // namespace morwick

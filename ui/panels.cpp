/*
 * Places and cuts widgets by reacting to Qt events instead of using a layout. The panel filters
 * events of its anchored children, and a label filters those of its neighbour, so a change travels
 * on: the panel resizes, the child moves, and that Move event makes the label fit its text again.
 * Texts and positions given in advance wait in latest_ until ShowLatest passes them to the
 * ordinary setters.
 */
#include "ui/panels.h"

#include <QEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <algorithm>

namespace morwick {

TPanel::TPanel(QWidget* parent) : QWidget(parent) {}

void TPanel::AnchorRight(QWidget* child, int right_margin) {
  anchors_.push_back({child, right_margin});
  child->installEventFilter(this);
  PlaceAnchored(anchors_.back());
}

void TPanel::PlaceAnchored(const Anchor& anchor) {
  QWidget* child = anchor.child;
  // A panel 400 wide with margin 6 and a child 60 wide gives 334. The vertical position is left as
  // it was.
  const int left = width() - anchor.right_margin - child->width();
  if (child->x() != left) child->move(left, child->y());
}

void TPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  for (const Anchor& anchor : anchors_) PlaceAnchored(anchor);
}

bool TPanel::eventFilter(QObject* watched, QEvent* event) {
  // Moving the child raises Move, not Resize, so placing it here does not call this branch again.
  if (event->type() == QEvent::Resize) {
    for (const Anchor& anchor : anchors_)
      if (anchor.child == watched) PlaceAnchored(anchor);
  }
  return QWidget::eventFilter(watched, event);
}

TLabel::TLabel(const QString& text, QWidget* parent) : QLabel(parent), full_(text), shown_(text) {
  setTextFormat(Qt::PlainText);
  setText(text);
  adjustSize();
}

void TLabel::ElideMiddleBefore(QWidget* neighbour, int gap) {
  neighbour_ = neighbour;
  gap_ = gap;
  neighbour->installEventFilter(this);
  Fit();
}

void TLabel::SetTextSized(const QString& text) {
  // Cleared before the comparison, so that a kept text is dropped even on the early return.
  has_latest_ = false;
  if (text == full_ && QLabel::text() == shown_) return;
  full_ = text;
  Fit();
}

void TLabel::Fit() {
  QString shown = full_;
  if (neighbour_) {
    // A neighbour at 334, gap 8 and a label at 16 leave 310. A neighbour too far left gives 0, not
    // a negative width.
    const int room = std::max(0, neighbour_->x() - gap_ - x());
    if (fontMetrics().horizontalAdvance(full_) > room)
      shown = fontMetrics().elidedText(full_, Qt::ElideMiddle, room);
  }
  setToolTip(shown == full_ ? QString() : full_);
  if (shown != QLabel::text()) setText(shown);
  shown_ = shown;
  adjustSize();
}

bool TLabel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == neighbour_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
    Fit();
  return QLabel::eventFilter(watched, event);
}

void TLabel::SetTextLater(QStringView text) {
  latest_.assign(reinterpret_cast<const char16_t*>(text.utf16()), text.size());
  has_latest_ = true;
}

void TLabel::ShowLatest() {
  if (!has_latest_) return;
  SetTextSized(QString::fromStdU16String(latest_));
}

QString TLabel::text() const {
  if (has_latest_) return QString::fromStdU16String(latest_);
  // While the drawn text is still what Fit drew, callers get the whole text, not the cut one.
  return QLabel::text() == shown_ ? full_ : QLabel::text();
}

TProgressBar::TProgressBar(QWidget* parent) : QProgressBar(parent) {}

void TProgressBar::SetValueLater(int value) { latest_ = value; }

void TProgressBar::ShowLatest() {
  if (!latest_) return;
  const int value = *latest_;
  // Emptied before the equality check, so that value() goes back to asking the bar on either path.
  latest_.reset();
  if (value == QProgressBar::value()) return;
  // setValue repaints the bar at once, in a pass of its own; an update
  // joins the pass of whatever else changed.
  setUpdatesEnabled(false);
  setValue(value);
  setUpdatesEnabled(true);
}

int TProgressBar::value() const { return latest_ ? *latest_ : QProgressBar::value(); }

TLinkLabel::TLinkLabel(const QString& text, QWidget* parent) : TLabel(text, parent) {
  setCursor(Qt::PointingHandCursor);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  TLabel::mouseReleaseEvent(event);
  // Qt sends the release to the widget that was pressed, even if the pointer has left it; letting
  // go outside is no click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    emit clicked();
}

}  // namespace morwick

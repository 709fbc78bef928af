#include "ui/panels.h"

#include <QEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <utility>

namespace morwick {

TPanel::TPanel(QWidget* parent) : QWidget(parent) {}

void TPanel::AnchorRight(QWidget* child, int right_margin) {
  anchors_.push_back({child, right_margin});
  child->installEventFilter(this);
  PlaceAnchored(anchors_.back());
}

void TPanel::PlaceAnchored(const Anchor& anchor) {
  QWidget* child = anchor.child;
  const int left = width() - anchor.right_margin - child->width();
  if (child->x() != left) child->move(left, child->y());
}

void TPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  for (const Anchor& anchor : anchors_) PlaceAnchored(anchor);
}

bool TPanel::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize) {
    for (const Anchor& anchor : anchors_)
      if (anchor.child == watched) PlaceAnchored(anchor);
  }
  return QWidget::eventFilter(watched, event);
}

TLabel::TLabel(const QString& text, QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setText(text);
  adjustSize();
}

void TLabel::SetTextSized(const QString& text) {
  latest_.reset();
  if (text == QLabel::text()) return;
  setText(text);
  adjustSize();
}

void TLabel::SetTextLater(const QString& text) { latest_ = text; }

void TLabel::ShowLatest() {
  if (!latest_) return;
  const QString text = std::move(*latest_);
  SetTextSized(text);
}

QString TLabel::text() const { return latest_ ? *latest_ : QLabel::text(); }

TProgressBar::TProgressBar(QWidget* parent) : QProgressBar(parent) {}

void TProgressBar::SetValueLater(int value) { latest_ = value; }

void TProgressBar::ShowLatest() {
  if (!latest_) return;
  const int value = *latest_;
  latest_.reset();
  setValue(value);
}

int TProgressBar::value() const { return latest_ ? *latest_ : QProgressBar::value(); }

TLinkLabel::TLinkLabel(const QString& text, QWidget* parent) : TLabel(text, parent) {
  setCursor(Qt::PointingHandCursor);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  TLabel::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    emit clicked();
}

}  // namespace morwick

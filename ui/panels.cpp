#include "ui/panels.h"

#include <QEvent>
#include <QMouseEvent>
#include <QResizeEvent>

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
  if (text == this->text()) return;
  setText(text);
  adjustSize();
}

TLinkLabel::TLinkLabel(const QString& text, QWidget* parent) : TLabel(text, parent) {
  setCursor(Qt::PointingHandCursor);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  TLabel::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    emit clicked();
}

}  // namespace morwick

// Small widgets the window is built from: a panel that keeps some children
// at a fixed distance from its right edge, and a label that can be clicked.
// UI thread only.
#pragma once

#include <QLabel>
#include <QWidget>
#include <vector>

namespace morwick {

// A plain panel (no bevel, no text). Children placed by position stay where
// they are; those given to AnchorRight keep their distance from the right
// edge when the panel is resized, and also when they resize to new text.
class TPanel : public QWidget {
 public:
  explicit TPanel(QWidget* parent);
  void AnchorRight(QWidget* child, int right_margin);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Anchor {
    QWidget* child;
    int right_margin;
  };
  void PlaceAnchored(const Anchor& anchor);
  std::vector<Anchor> anchors_;
};

// A label that shows plain text only (a file name never turns into rich
// text) and sizes itself to it.
class TLabel : public QLabel {
 public:
  TLabel(const QString& text, QWidget* parent);
  // Replaces the text and resizes to it; the same text changes nothing.
  void SetTextSized(const QString& text);
};

// A label with a hand cursor that reports a left click.
class TLinkLabel : public TLabel {
  Q_OBJECT
 public:
  TLinkLabel(const QString& text, QWidget* parent);

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace morwick

// Small widgets the window is built from: a panel that keeps some children
// at a fixed distance from its right edge, a label and a progress bar that
// can be told their state faster than they are drawn, and a label that can
// be clicked.
// UI thread only.
#pragma once

#include <QLabel>
#include <QProgressBar>
#include <QWidget>
#include <optional>
#include <string>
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
//
// A run names a new file many thousand times a second; measuring and
// drawing each name would cost more than the file's rename. SetTextLater
// only keeps the text, and ShowLatest draws and sizes the label to it.
// text() answers the kept text at once, so that whoever reads the label
// through TLabel sees the run's state, drawn or not yet.
//
// A label given ElideMiddleBefore never reaches into its neighbour on the
// right: a text too wide for the room left is drawn with its middle cut
// out (a path keeps its drive or root and its last folders), and the whole
// text becomes the tooltip.
class TLabel : public QLabel {
 public:
  TLabel(const QString& text, QWidget* parent);
  // Keeps the label `gap` pixels short of `neighbour`'s left edge, which may
  // move or resize later. `neighbour` must be a sibling that outlives it.
  void ElideMiddleBefore(QWidget* neighbour, int gap);
  // Replaces the text and resizes to it; the same text changes nothing.
  void SetTextSized(const QString& text);
  // Makes `text` the label's text, drawn at the next ShowLatest. The text
  // is copied into a buffer kept from call to call: no allocation for a
  // name no longer than the longest before it.
  void SetTextLater(QStringView text);
  // Draws the text kept by SetTextLater, if any, and resizes to it.
  void ShowLatest();
  // The label's text, a kept one included. (QLabel::text, which this hides,
  // answers the text drawn.)
  QString text() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Draws full_, cut in the middle where the room left demands it.
  void Fit();

  // The text as given, and as Fit drew it (QLabel::setText, which is not
  // virtual, may have replaced it since).
  QString full_;
  QString shown_;
  std::u16string latest_;  // the kept text, while has_latest_
  bool has_latest_ = false;
  const QWidget* neighbour_ = nullptr;
  int gap_ = 0;
};

// A progress bar that can be given positions faster than it is drawn.
// QProgressBar repaints at once, inside setValue, whenever the drawn length
// changes; SetValueLater only keeps the position, and ShowLatest hands it to
// the bar. value() answers the kept position at once.
class TProgressBar : public QProgressBar {
 public:
  explicit TProgressBar(QWidget* parent);
  // Makes `value` the bar's position, drawn at the next ShowLatest.
  void SetValueLater(int value);
  // Hands the position kept by SetValueLater, if any, to the bar.
  void ShowLatest();
  // The bar's position, a kept one included. (QProgressBar::value, which
  // this hides, answers the position drawn.)
  int value() const;

 private:
  std::optional<int> latest_;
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

// SPDX-License-Identifier: MIT
// The secondary windows as widgets. Each is built for one opening and
// closes through its OK button; windows.h shows them modally.
#pragma once

#include <QDialog>
#include <QImage>
#include <functional>

#include "windows/picture_clip.h"
#include "windows/windows.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace shucks::windows {

// Text shown in place of the instructions when the help file cannot be read.
extern const char* const kHelpMissingText;

// A fixed window without system menu, minimize or maximize button. Escape
// does nothing; a close from outside (a close button that a window manager
// or the toolkit's own title bar shows all the same) does what OK does.
class FixedWindow : public QDialog {
    Q_OBJECT
  public:
    explicit FixedWindow(QWidget* parent);
    void reject() override;

  protected:
    // What the window's OK button does; by default, Finish().
    virtual void Ok();
    // Closes the window for good.
    void Finish();
    void closeEvent(QCloseEvent* event) override;
    // The whole available screen, for the windows that are shown maximized.
    void Maximize();

  private:
    bool finishing_ = false;
};

class HelpForm final : public FixedWindow {
    Q_OBJECT
  public:
    explicit HelpForm(QWidget* parent);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void LoadText();

    QPlainTextEdit* helpbox_;
    QPushButton* exitButton_;
    bool loaded_ = false;
};

class AboutShu final : public FixedWindow {
    Q_OBJECT
  public:
    // With `ahead`, its picture is the one read there, if it is of
    // aboutshu.bmp and not yet taken.
    explicit AboutShu(QWidget* parent, BitmapAhead* ahead = nullptr);

  private:
    QLabel* aboutd_;
    QPushButton* exitButton_;
};

class EndShucks final : public FixedWindow {
    Q_OBJECT
  public:
    EndShucks(QWidget* parent, CuePlayer cue);

  protected:
    // Plays "Thankyou.wav", then closes.
    void Ok() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QLabel* endpic_;
    QPushButton* endButton_;
    CuePlayer cue_;
};

class Champpic final : public FixedWindow {
    Q_OBJECT
  public:
    using DelayFunction = std::function<void(double seconds)>;

    // `delay` and `picture` can be replaced in tests; by default the real
    // busy wait and the picture built into the program.
    Champpic(QWidget* parent, UniformSource& rng, CuePlayer cue, DelayFunction delay = {},
             const QImage& picture = {});

    const PictureClip& Clip() const { return clip_; }
    // True from the start of the assembly until its cue has played.
    bool Busy() const { return busy_; }
    bool Assembled() const { return assembled_; }

  protected:
    // Closes only once the picture is assembled and its cue has played.
    void Ok() override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void RunAssembly();

    UniformSource& rng_;
    CuePlayer cue_;
    DelayFunction delay_;
    PictureClip clip_;
    QLabel* tiles_[16];
    QPushButton* exitButton_;
    bool started_ = false;
    bool busy_ = false;
    bool assembled_ = false;
};

// The victory picture built into the program, 320 x 420.
QImage VictoryPicture();

}  // namespace shucks::windows

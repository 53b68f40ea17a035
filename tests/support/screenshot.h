// Renders a window into build/screenshots/NAME.png for people to look at.
// Screenshot tests carry the ctest label "screenshots"; `cmake --build
// --preset dev --target screenshots` runs just them.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

namespace tarvo::test_support {

// `keep_size`: the window keeps the size the test gave it (a table wider
// than the offscreen screen, which adjustSize would cut down to it).
inline void SaveScreenshot(QWidget& window, const QString& name, bool keep_size = false) {
  window.ensurePolished();
  // Texts set just before (unit labels filled on load) ask for a new layout
  // by a posted event; the size is taken only once that has run, as it
  // would have on screen before anybody saw the window.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  if (!keep_size) {
    window.adjustSize();
  }
  window.show();
  QDir().mkpath(QStringLiteral(TARVO_SCREENSHOT_DIR));
  const QString path = QStringLiteral(TARVO_SCREENSHOT_DIR "/") + name + QStringLiteral(".png");
  EXPECT_TRUE(window.grab().save(path)) << path.toStdString();
}

}  // namespace tarvo::test_support

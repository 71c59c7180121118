/*
 * Builds the fixed lines the window writes into its log memo: the lines it starts with, the Help
 * text and the About text. Each function returns a fresh QStringList of literal lines in English
 * and Russian. The form writes every entry followed by a line feed, so each empty QString() entry
 * becomes a blank separator line. AboutLines takes the caption prefix so that the About heading
 * names the program exactly as the window caption does, and it repeats one divider line between
 * its sections.
 */
#include "app/texts.h"

namespace lanternfish {

// Used once, when the form is built: MemoControl::SetLines ends each entry with a line feed, so
// the empty entries stand as blank lines between the groups of text.
QStringList MemoInitialLines() {
  return {
      QStringLiteral("If you find some bugs - you can write to the forum topic:"),
      QStringLiteral("https://forum.example.org/viewtopic.php?t=3do-lanternfish"),
      QStringLiteral("or mail to:"),
      QStringLiteral("lanternfish.support@example.org"),
      QString(),
      QStringLiteral("Настоятельно рекомендуется прочитать Help :)"),
      QString(),
      QStringLiteral("По возникающим вопросам обращайтесь на форум:"),
      QStringLiteral("https://forum.example.org/"),
      QString(),
      QStringLiteral("Версия: 0.0.6 от 04.06.2013"),
  };
}

// Help1Click clears the memo and adds these lines one at a time through AddLine. The memo does not
// wrap, so each long line stays on one row and the memo scrolls sideways to show it.
QStringList HelpLines() {
  return {
      QStringLiteral("->>>>>>Help....."),
      QStringLiteral("See menu - all easy! (я знаю вы во всем сами с усами, зачем вы вообще нажали "
                     "эту кнопочку? :)"),
      QStringLiteral("...and if you want clear log memo - do double click..."),
      QStringLiteral(
          "...first unpack the files from your 3DO CD-ROM image with a 3DO disc extractor "
          "tool, then browse to them here..."),
      QStringLiteral(
          "...and for video STREAMS clic to (>) for frame change, (->) for play, (X) for "
          "stop..."),
      QStringLiteral("...that's all..."),
      QStringLiteral(".../--------------- Как смотреть видео? --------------------------///"),
      QStringLiteral("...1) Щёлкаем по файлу, где предположительно есть видео."),
      QStringLiteral("...2) Если при открытии видео файла окошко просмотра осталось пустым, значит "
                     "видео не поддерживается..."),
      QStringLiteral(
          "...3) Если экран просмотра чем-то заполнился,то скорее всего видео посмотрим :)"),
      QStringLiteral(
          "... Для этого жмём (>) чтобы смотреть покадрово (можно зажать Enter) или (->) "
          "для воспроизведения..."),
      QStringLiteral(
          "...4) Если видео слишком медленно показывается поставьте галочку NoDelay и всё "
          "полетит"),
      QStringLiteral("...5) Когда видео остановилось, попробуйте нажать (>) или (->), возможно оно "
                     "разбито на куски и вы не всё увидели..."),
      QStringLiteral("...Помните, что видео не обязательно хранится в файле с расширением .stream, "
                     "это может быть и любой другой файл"),
      QStringLiteral("...6) Для сохранения кадров видео в пронумерованные BMP файлы выставьте флаг "
                     "Frames to BMP и нажмите (>) или (->)"),
      QStringLiteral("...7) Mute: (->) plays videos, animations and sound files without sound"),
      QStringLiteral("...8) Options - Zoom 1x, 2x, 3x: the picture is drawn 2 or 3 times larger, "
                     "files are still saved at their own size"),
  };
}

// The captionPrefix text follows the heading directly. The form passes its own prefix, which
// already ends in a blank, so the About heading matches the window caption without a file name
// after it.
QStringList AboutLines(const QString& captionPrefix) {
  // One divider object serves every section break, so a change here alters all of them at once.
  const QString rule = QStringLiteral(" /------------------------------/ ");
  // The list opens with an empty line, so the About text is set apart from the top of the freshly
  // cleared memo.
  return {
      QString(),
      QStringLiteral("->>>>>>About..... ") + captionPrefix,
      QStringLiteral(" Viewer, CEL and IMAG decoding: the Lanternfish team, 2012-2013 "),
      QStringLiteral(" STREAM video and BIG extraction: the Lanternfish team, 2013 "),
      rule,
      QStringLiteral("Great thanks for help:"),
      QStringLiteral(" + to the 3DO homebrew community - for the CEL format documentation "),
      QStringLiteral(" + to the video codec hackers - for the CinePAK compression algorithm "),
      rule,
      QStringLiteral("means:"),
      QStringLiteral(" + CEL partial support"),
      QStringLiteral(" + IMAG 16-bit support"),
      QStringLiteral(" + BANNERs support"),
      QStringLiteral(" + STREAM CinePAK video support"),
      QStringLiteral(" + accessible - Save to BMP"),
      rule,
      QStringLiteral(" *** NEW up to v.0.0.7: "),
      QStringLiteral(" + Resolved problem with crash when video changing from low res to max"),
      QStringLiteral(" + NFS videos now play fully, to the last frame"),
      rule,
      QStringLiteral(" *** NEW up to v.0.0.6: "),
      QStringLiteral(" + Support of JOIN chunks added, more videos to play now"),
      QStringLiteral(" + Banners bug fixed"),
      rule,
      QStringLiteral(" *** NEW up to v.0.0.5: "),
      QStringLiteral(" + fixed video play to the end"),
      rule,
      QStringLiteral(" *** NEW up to v.0.0.4: "),
      QStringLiteral(" + as much as possible clear screen in video streams "),
      QStringLiteral(" + supports more video headers "),
      rule,
      QStringLiteral(" *** NEW up to v.0.0.3: "),
      QStringLiteral(" + fixed STREAM video support :) "),
      QStringLiteral(" now is possible to watch most cvid streams!!!"),
      QStringLiteral(" known issues: "),
      QStringLiteral(" - half of the picture has scratchy pixels :("),
      QStringLiteral(" - Some Stream files still unsupported "),
      QStringLiteral(" - No sound support in the video "),
      rule,
      QStringLiteral(" *** up to v.0.0.2: "),
      QStringLiteral(" +BIG file extraction added "),
  };
}

}  // namespace lanternfish

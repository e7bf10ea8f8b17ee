// The Audio page of the Settings dialog: its values reach the settings only through Accept,
// the empty sound file is refused for "Play WAV file" alone, the file history is kept, and each
// Test button sounds the typed (unsaved) values through the real audio code into its WAV file
// sink, or says why it could not.
#include <sndfile.h>

#include <QButtonGroup>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <vector>

#include "config/Registry.h"
#include "config/Settings.h"
#include "platform/audio/AudioNotification.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/SpeakerTones.h"
#include "platform/audio/Speech.h"
#include "platform/audio/WavFile.h"
#include "rules/Notification.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/UiTest.h"
#include "ui/controls/ElidedText.h"
#include "ui/controls/MyComboBox.h"
#include "ui/settings/AudioPage.h"

namespace {

// Seconds of sound in a WAV file; -1 when it cannot be read.
double SecondsIn(const std::string& path) {
    // ReadWavFile decodes the file; a failed read gives -1, which lies outside every range the
    // tests accept, so an unreadable sink fails the check.
    PcmResult read = ReadWavFile(path);
    return read.Ok() ? read.pcm.Seconds() : -1.0;
}

// A tone as a sound file of the given libsndfile format.
bool WriteTone(const std::string& path, int format, double seconds) {
    // Zero-initialised because libsndfile reads samplerate, channels and format from this struct
    // in write mode.
    SF_INFO info{};
    info.samplerate = 22050;
    info.channels = 1;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    // Sample count is seconds × rate, e.g. 0.5 s × 22050 Hz = 11025 samples.
    std::vector<short> samples(static_cast<size_t>(seconds * info.samplerate));
    // A sawtooth with a period of 50 samples (22050 / 50 = 441 Hz) rising from 0 to 49 × 400 =
    // 19600, inside the 16-bit range.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<short>((i % 50) * 400);
    // sf_close runs whether or not the write was complete; the result is true only when every
    // sample was written.
    const auto written =
        sf_write_short(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(file);
    return written == static_cast<sf_count_t>(samples.size());
}

// An outer dialog that notes the keys a page passes on to it.
class OuterDialog : public QDialog {
public:
    // Key codes that reached this dialog, i.e. keys a child widget did not accept and let pass to
    // its parent.
    QList<int> keys;

protected:
    // Records without calling QDialog's handler, so Return neither closes the dialog nor presses a
    // default button during the test.
    void keyPressEvent(QKeyEvent* event) override { keys << event->key(); }
};

}  // namespace

// Drives a CAudioPage through its controls found by id, catching the page's messages instead of
// showing them.
class AudioPageTest : public QObject {
    Q_OBJECT

private:
    PerTestHome m_home;
    // Every message the page tried to show since the last clear.
    QStringList m_messages;

    // Replaces the page's message box with a recorder; answering Ok lets the page carry on as if
    // the user had dismissed it. The third argument is ignored.
    void Watch(CAudioPage& page) {
        page.SetMessageSink([this](const QString& text, QMessageBox::Icon, auto) {
            m_messages << text;
            return QMessageBox::Ok;
        });
    }
    // Looks up a control by the page's id; a missing id or wrong widget type stops the run with
    // qFatal.
    template <class W>
    static W* Find(CAudioPage& page, int id) {
        auto* widget = qobject_cast<W*>(page.Control(id));
        if (!widget) qFatal("control %d missing", id);
        return widget;
    }
    // click() goes through the radio's signals as a user's click would, so the page's own reaction
    // to the choice runs.
    static void Choose(CAudioPage& page, int radio) { Find<QRadioButton>(page, radio)->click(); }
    static CMyComboBox* WavCombo(CAudioPage& page) {
        return Find<CMyComboBox>(page, CAudioPage::kWavCombo);
    }
    static QLineEdit* Seconds(CAudioPage& page) {
        return Find<QLineEdit>(page, CAudioPage::kSecondsEdit);
    }
    static QPlainTextEdit* Text(CAudioPage& page) {
        return Find<QPlainTextEdit>(page, CAudioPage::kSpeechText);
    }
    // Presses the Test button and waits until its sound is over.
    static bool RunTest(CAudioPage& page, int button) {
        // The spy is made before the click because a test that ends at once emits testFinished
        // inside click(); then count() is already 1 and no wait is needed. Otherwise it waits up
        // to 60 s and gives false on timeout.
        QSignalSpy finished(&page, &CAudioPage::testFinished);
        Find<QPushButton>(page, button)->click();
        return finished.count() == 1 || finished.wait(60000);
    }
    // Reads one history entry from the page's registry key; "(none)" stays when the key cannot be
    // opened, which lets a test tell no history from an entry holding an empty string.
    static std::string History(int index) {
        CRegistry reg;
        std::string text = "(none)";
        if (reg.Open(HKEY_CURRENT_USER, "%s", CAudioPage::kHistoryKey) == ERROR_SUCCESS) {
            reg.ReadString(
                (std::string(CAudioPage::kHistoryPrefix) + std::to_string(index)).c_str(), text,
                "(none)");
        }
        return text;
    }

private slots:
    // Loading in a fresh home gives a new user's defaults; refusesOnlyWhatTheChosenKindCannotUse
    // calls this again to restart each case.
    void init() {
        m_home.Begin();
        AppSettings().Load();  // the defaults of a new user
        m_messages.clear();
    }
    void cleanup() { m_home.End(); }

    void showsTheStoredValuesAndStoresTheTypedOnes() {
        CSettings& s = AppSettings();
        const std::string storedText = s.m_strTTSText.Get();
        // The stored default uses CRLF line ends, which the editor must show as separate lines.
        QVERIFY(storedText.find("\r\n") != std::string::npos);
        s.m_nAudioType = kAudioSpeech;
        s.m_strWavFile = "/sounds/stored.wav";
        s.m_nPCSpeakerDuration = 7;
        {
            CAudioPage page;
            Watch(page);
            QVERIFY(Find<QRadioButton>(page, CAudioPage::kSpeechRadio)->isChecked());
            QCOMPARE(WavCombo(page)->currentText(), QStringLiteral("/sounds/stored.wav"));
            QCOMPARE(Seconds(page)->text(), QStringLiteral("7"));
            // Each stored line is one line in the editor, without a stray carriage return.
            QCOMPARE(Text(page)->document()->blockCount(),
                     QString::fromStdString(storedText).count("\r\n") + 1);
            QVERIFY(!Text(page)->toPlainText().contains('\r'));
            // Nothing changed: the text goes back exactly as it was stored.
            QVERIFY(page.Accept());
            // So the editor's LF line ends are turned back into CRLF on the way out.
            QCOMPARE(s.m_strTTSText.Get(), storedText);
        }

        // storedText is the expected settings form of text, with CRLF where the editor had LF.
        struct Case {
            int radio;
            int type;
            QString wav;
            QString seconds;
            QString text;
            std::string storedText;
        };
        // Each case picks a kind other than the one stored by the case before (speech from above,
        // then WAV, speaker, speech), as checked at the start of the loop, so the change of type
        // shows. Zero seconds and an empty text are accepted here; only the Test buttons refuse
        // them.
        const Case cases[] = {
            {CAudioPage::kWavRadio, kAudioWavFile, "/home/u/alert one.flac", "3", "", ""},
            {CAudioPage::kSpeakerRadio, kAudioSpeakerTones, "", "0", "a", "a"},
            {CAudioPage::kSpeechRadio, kAudioSpeech, "/x.wav", "600", "Host #HOSTNAME#\n\nis up",
             "Host #HOSTNAME#\r\n\r\nis up"},
        };
        for (const Case& c : cases) {
            const int before = s.m_nAudioType;
            QVERIFY(before != c.type);
            CAudioPage page;
            Watch(page);
            Choose(page, c.radio);
            // Fields of the other kinds are filled too: Accept stores all of them, so the empty
            // WAV field in the speaker case is stored as empty.
            WavCombo(page)->setEditText(c.wav);
            Seconds(page)->setText(c.seconds);
            Text(page)->setPlainText(c.text);
            // Typed values stay in the page until it accepts.
            QCOMPARE(s.m_nAudioType.load(), before);
            QVERIFY(page.Accept());
            QVERIFY(page.IsAccepted());
            QCOMPARE(s.m_nAudioType.load(), c.type);
            QCOMPARE(QString::fromStdString(s.m_strWavFile.Get()), c.wav);
            QCOMPARE(QString::number(s.m_nPCSpeakerDuration.load()), c.seconds);
            QCOMPARE(s.m_strTTSText.Get(), c.storedText);
        }
        QVERIFY(m_messages.isEmpty());
    }

    // The empty WAV field is refused only under the WAV radio; the seconds field is checked
    // whichever kind is chosen, so an empty value or 99999999999 (past 32 bits) is refused even
    // for speech.
    void refusesOnlyWhatTheChosenKindCannotUse() {
        struct Case {
            int radio;
            QString wav;
            QString seconds;
            QString message;  // empty: accepted
        };
        const Case cases[] = {
            {CAudioPage::kWavRadio, "", "15", "You must supply a WAV file for audio notification."},
            {CAudioPage::kSpeechRadio, "", "15", ""},
            {CAudioPage::kSpeakerRadio, "", "15", ""},
            {CAudioPage::kSpeakerRadio, "/a.wav", "", "Please enter an integer."},
            {CAudioPage::kSpeechRadio, "/a.wav", "99999999999", "Please enter an integer."},
        };
        for (const Case& c : cases) {
            // Restarts from a new user's settings and an empty message list for each case.
            init();
            CSettings& s = AppSettings();
            // Known values to show that a refused Accept stores nothing.
            s.m_nAudioType = 1;
            s.m_strWavFile = "/before.wav";
            CAudioPage page;
            Watch(page);
            Choose(page, c.radio);
            WavCombo(page)->setEditText(c.wav);
            Seconds(page)->setText(c.seconds);
            const bool accepted = page.Accept();
            QCOMPARE(accepted, c.message.isEmpty());
            QCOMPARE(page.IsAccepted(), accepted);
            if (accepted) {
                QVERIFY(m_messages.isEmpty());
                continue;
            }
            // Told once; nothing stored, not even the history.
            QCOMPARE(m_messages, QStringList{c.message});
            QCOMPARE(s.m_nAudioType.load(), 1);
            QCOMPARE(s.m_strWavFile.Get(), std::string("/before.wav"));
            QCOMPARE(History(0), std::string("(none)"));
            // The typed values stay for the user to correct.
            QCOMPARE(WavCombo(page)->currentText(), c.wav);
            QCOMPARE(Seconds(page)->text(), c.seconds);
        }
    }

    void keepsAHistoryOfSoundFiles() {
        // one, two, then one again: the repeat moves to the front instead of being added twice, so
        // index 0 is one.wav, index 1 two.ogg and index 2 is empty.
        for (const char* path : {"/s/one.wav", "/s/two.ogg", "/s/one.wav"}) {
            CAudioPage page;
            Watch(page);
            Choose(page, CAudioPage::kWavRadio);
            WavCombo(page)->setEditText(path);
            QVERIFY(page.Accept());
            // Accept then Commit for each path, the steps after which the history is read back.
            page.Commit();
        }
        QCOMPARE(History(0), std::string("/s/one.wav"));
        QCOMPARE(History(1), std::string("/s/two.ogg"));
        QCOMPARE(History(2), std::string());

        // A new page loads the history into the combo and shows the stored file as current.
        CAudioPage page;
        QCOMPARE(WavCombo(page)->count(), 2);
        QCOMPARE(WavCombo(page)->itemText(1), QStringLiteral("/s/two.ogg"));
        QCOMPARE(WavCombo(page)->currentText(), QStringLiteral("/s/one.wav"));

        // Browse puts the chosen file in the field; cancelling the choice keeps the field.
        QStringList asked;
        QString answer = "/picked/bell.flac";
        // Replaces the file chooser: it receives the field's current text, and an empty answer
        // counts as a cancelled choice.
        page.SetSoundFileQuestion([&](const QString& current) {
            asked << current;
            return answer;
        });
        Choose(page, CAudioPage::kWavRadio);
        Find<QPushButton>(page, CAudioPage::kBrowseButton)->click();
        QCOMPARE(WavCombo(page)->currentText(), answer);
        // Empty answer: the field must keep bell.flac.
        answer.clear();
        Find<QPushButton>(page, CAudioPage::kBrowseButton)->click();
        QCOMPARE(WavCombo(page)->currentText(), QStringLiteral("/picked/bell.flac"));
        // Each question received the field's text at that moment.
        QCOMPARE(asked, QStringList({"/s/one.wav", "/picked/bell.flac"}));
    }

    // Each radio enables its own controls and disables the others'; going through all three in
    // turn checks disabling as well as enabling.
    void eachKindEnablesItsOwnControls() {
        CAudioPage page;
        const int wav[] = {CAudioPage::kWavCombo, CAudioPage::kBrowseButton,
                           CAudioPage::kTestWavButton};
        const int speaker[] = {CAudioPage::kSecondsEdit, CAudioPage::kSecondsLabel,
                               CAudioPage::kTestSpeakerButton};
        const int speech[] = {CAudioPage::kSpeechText, CAudioPage::kTestSpeechButton};
        struct Case {
            int radio;
            bool wav, speaker, speech;
        };
        const Case cases[] = {{CAudioPage::kSpeechRadio, false, false, true},
                              {CAudioPage::kWavRadio, true, false, false},
                              {CAudioPage::kSpeakerRadio, false, true, false}};
        for (const Case& c : cases) {
            Choose(page, c.radio);
            for (int id : wav) QCOMPARE(page.Control(id)->isEnabled(), c.wav);
            for (int id : speaker) QCOMPARE(page.Control(id)->isEnabled(), c.speaker);
            for (int id : speech) QCOMPARE(page.Control(id)->isEnabled(), c.speech);
        }
    }

    void enterMakesANewLineOnlyInTheSpokenText() {
        OuterDialog outer;
        // Parented to outer, which deletes it; keys the page does not take then reach outer's
        // keyPressEvent.
        auto* page = new CAudioPage(&outer);
        Choose(*page, CAudioPage::kSpeechRadio);
        Text(*page)->setPlainText("one");
        Text(*page)->moveCursor(QTextCursor::End);
        QTest::keyClick(Text(*page), Qt::Key_Return);
        QTest::keyClicks(Text(*page), "two");
        QCOMPARE(Text(*page)->toPlainText(), QStringLiteral("one\ntwo"));
        // Lets any posted key events arrive before outer.keys is checked to be empty.
        QCoreApplication::processEvents();
        QVERIFY(outer.keys.isEmpty());

        Choose(*page, CAudioPage::kSpeakerRadio);
        // The one-line seconds edit does not take Return, so it passes to the outer dialog;
        // QTRY_COMPARE polls until it arrives.
        QTest::keyClick(Seconds(*page), Qt::Key_Return);
        QTRY_COMPARE(outer.keys, QList<int>{Qt::Key_Return});
    }

    void testButtonsSoundTheTypedValues() {
        // The environment variable sends output to this WAV file; the first sound goes to the path
        // itself and each later one to the path with ".1", ".2" and so on appended, as the reads
        // below show.
        const std::string sink = m_home.Dir() / "heard.wav";
        ScopedEnv env(AudioOutput::kFileVariable, sink);
        CSettings& s = AppSettings();
        // Fifteen stored, one typed: the tone length shows which value the test used.
        s.m_nPCSpeakerDuration = 15;
        CAudioPage page;
        Watch(page);

        // The tones for the typed second, not the stored fifteen; the button waits meanwhile.
        Choose(page, CAudioPage::kSpeakerRadio);
        Seconds(page)->setText("1");
        QSignalSpy finished(&page, &CAudioPage::testFinished);
        Find<QPushButton>(page, CAudioPage::kTestSpeakerButton)->click();
        // Right after the click the test is still running, so the sound plays asynchronously and
        // the button stays disabled until testFinished.
        QVERIFY(page.IsTesting());
        QVERIFY(!page.Control(CAudioPage::kTestSpeakerButton)->isEnabled());
        QVERIFY(finished.wait(60000));
        QVERIFY(!page.IsTesting());
        QVERIFY(page.Control(CAudioPage::kTestSpeakerButton)->isEnabled());
        const double toneSeconds = SecondsIn(sink);
        // One second of tones, with up to 0.2 s allowed over.
        QVERIFY2(toneSeconds >= 0.99 && toneSeconds <= 1.2,
                 qPrintable(QString::number(toneSeconds)));

        // The typed text with its tags filled from the sample event: as long as speaking the
        // expanded text (the engine varies by a few milliseconds from call to call), and far
        // from the text with its tags left in. No time tags, so the moment does not matter.
        const QString text = "Rule #RULE# fired on #HOSTNAME#, value #CURRENTVALUE#.";
        Choose(page, CAudioPage::kSpeechRadio);
        Text(page)->setPlainText(text);
        QVERIFY(RunTest(page, CAudioPage::kTestSpeechButton));
        // Expanding the same text against the sample event gives what the page should have spoken.
        std::string expanded = text.toStdString();
        ExpandTags(expanded, SampleNotificationEvent(std::time(nullptr)));
        QVERIFY(expanded.find('#') == std::string::npos);
        QVERIFY(expanded.find("localhost") != std::string::npos);
        const double expandedSeconds = SpeakText(expanded).pcm.Seconds();
        const double literalSeconds = SpeakText(text.toStdString()).pcm.Seconds();
        // The expanded and literal texts must differ in spoken length by over 20 %, so the 3 %
        // check below can only pass for the expanded text.
        QVERIFY(std::abs(expandedSeconds - literalSeconds) > 0.2 * literalSeconds);
        const double heardSeconds = SecondsIn(sink + ".1");
        QVERIFY2(std::abs(heardSeconds - expandedSeconds) < 0.03 * expandedSeconds,
                 qPrintable(
                     QString("%1 s heard, %2 s expected").arg(heardSeconds).arg(expandedSeconds)));

        // Sound files of each format the notification decodes.
        struct File {
            const char* name;
            int format;
        };
        // Half a second each in WAV, FLAC and Ogg Vorbis, accepted between 0.45 and 0.55 s.
        const File files[] = {{"bell.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
                              {"bell.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
                              {"bell.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS}};
        Choose(page, CAudioPage::kWavRadio);
        // sink and sink.1 hold the tones and the speech, so the files start at suffix 2.
        int next = 2;
        for (const File& f : files) {
            const std::string path = m_home.Dir() / f.name;
            QVERIFY(WriteTone(path, f.format, 0.5));
            WavCombo(page)->setEditText(QString::fromStdString(path));
            QVERIFY(RunTest(page, CAudioPage::kTestWavButton));
            const double fileSeconds = SecondsIn(sink + "." + std::to_string(next++));
            QVERIFY2(fileSeconds > 0.45 && fileSeconds < 0.55, f.name);
        }
        // The messages are joined into the failure text so each one shows.
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('\n')));
        // Testing stores nothing.
        QCOMPARE(s.m_nPCSpeakerDuration.load(), 15);
        QCOMPARE(History(0), std::string("(none)"));
    }

    // A missing file and a text file each give one message starting with the fixed prefix and
    // naming the path, and the button comes back enabled. Since the sink never exists, no sound
    // was written, not even a first one.
    void aSoundThatCannotBePlayedIsTold() {
        const std::string sink = m_home.Dir() / "heard.wav";
        ScopedEnv env(AudioOutput::kFileVariable, sink);
        const std::string notSound = m_home.Dir() / "notes.txt";
        WriteFileText(notSound, "not a sound\n");
        const std::string missing = m_home.Dir() / "gone.wav";

        CAudioPage page;
        Watch(page);
        Choose(page, CAudioPage::kWavRadio);
        for (const std::string& path : {missing, notSound}) {
            m_messages.clear();
            WavCombo(page)->setEditText(QString::fromStdString(path));
            QVERIFY(RunTest(page, CAudioPage::kTestWavButton));
            QCOMPARE(m_messages.size(), 1);
            QVERIFY2(m_messages[0].startsWith("The sound could not be played:\n"),
                     qPrintable(m_messages[0]));
            QVERIFY2(m_messages[0].contains(QString::fromStdString(path)),
                     qPrintable(m_messages[0]));
            QVERIFY(page.Control(CAudioPage::kTestWavButton)->isEnabled());
        }
        QVERIFY(!std::filesystem::exists(sink));

        // Fields that cannot be sounded are refused before anything plays.
        QSignalSpy finished(&page, &CAudioPage::testFinished);
        struct Case {
            int radio;
            int button;
            QString wav, seconds, text;
            QString message;
        };
        // Zero seconds and whitespace-only text, which Accept lets through, are refused here
        // because nothing could be heard.
        const Case cases[] = {
            {CAudioPage::kWavRadio, CAudioPage::kTestWavButton, "", "1", "x",
             "You must supply a WAV file for audio notification."},
            {CAudioPage::kSpeakerRadio, CAudioPage::kTestSpeakerButton, "/a.wav", "", "x",
             "Please enter an integer."},
            {CAudioPage::kSpeakerRadio, CAudioPage::kTestSpeakerButton, "/a.wav", "0", "x",
             "Please enter how many seconds the tones should play."},
            {CAudioPage::kSpeechRadio, CAudioPage::kTestSpeechButton, "/a.wav", "1", " \n ",
             "Please enter the text to be spoken."},
        };
        for (const Case& c : cases) {
            m_messages.clear();
            Choose(page, c.radio);
            WavCombo(page)->setEditText(c.wav);
            Seconds(page)->setText(c.seconds);
            Text(page)->setPlainText(c.text);
            Find<QPushButton>(page, c.button)->click();
            QCOMPARE(m_messages, QStringList{c.message});
            QVERIFY(!page.IsTesting());
        }
        QCoreApplication::processEvents();
        QCOMPARE(finished.count(), 0);
        QVERIFY(!std::filesystem::exists(sink));
    }

    void noSoundServerIsTold() {
        // Without the file sink the real output is used; where no sound server answers (as on
        // a build machine), the page must say so rather than stay silent.
        ScopedEnv env(AudioOutput::kFileVariable, std::nullopt);
        ScopedEnv pulse("PULSE_SERVER", std::string("unix:") + (m_home.Dir() / "no-such-socket"));
        CAudioPage page;
        Watch(page);
        Choose(page, CAudioPage::kSpeakerRadio);
        Seconds(page)->setText("1");
        QVERIFY(RunTest(page, CAudioPage::kTestSpeakerButton));
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages[0].startsWith("The sound could not be played:\n"),
                 qPrintable(m_messages[0]));
        // It says what is missing and what to start, not only the socket's refusal.
        QVERIFY2(m_messages[0].contains("no sound server is running") &&
                     m_messages[0].contains("PipeWire") && m_messages[0].contains("PulseAudio"),
                 qPrintable(m_messages[0]));
    }

    // Waiting until the window is exposed lets the layout settle so sizes and geometries are
    // final; every button must fit its text and stay inside the page's kWidth × kHeight, and no
    // elided label may be shortened.
    void nothingIsCutOff() {
        CAudioPage page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        for (QAbstractButton* button : page.findChildren<QAbstractButton*>()) {
            QVERIFY2(button->sizeHint().width() <= button->width(),
                     qPrintable(QString("%1: %2 > %3")
                                    .arg(button->text())
                                    .arg(button->sizeHint().width())
                                    .arg(button->width())));
            QVERIFY(button->geometry().right() < CSettingsPage::kWidth);
            QVERIFY(button->geometry().bottom() < CSettingsPage::kHeight);
        }
        for (CElidedLabel* label : page.findChildren<CElidedLabel*>()) {
            QVERIFY2(!label->IsElided(), qPrintable(label->text()));
        }
        for (QWidget* w :
             {page.Control(CAudioPage::kSpeechText), page.Control(CAudioPage::kWavCombo)}) {
            QVERIFY(w->geometry().right() < CSettingsPage::kWidth);
            QVERIFY(w->geometry().bottom() < CSettingsPage::kHeight);
        }
    }
};

ORVANE_UI_TEST(AudioPageTest);
#include "settings_audio_page_test.moc"

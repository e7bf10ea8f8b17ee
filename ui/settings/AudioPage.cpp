/*
 * Builds and runs the Audio settings page. Three radio buttons choose how a notification sounds,
 * and their button-group ids equal the stored AudioType, so the checked id both enables the
 * matching fields and is what OnAccept stores. The constructor must build the controls before
 * LoadValues fills them from the settings and calls OnTypeChanged. Each Test button checks only
 * the fields of its own kind, then passes copies of the values to a background task that calls
 * PlayAudioNotification. m_bTesting keeps all test buttons off until the completion callback runs.
 * Commit saves the sound file history apart from OnAccept.
 */
#include "ui/settings/AudioPage.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <climits>
#include <ctime>
#include <optional>

#include "config/Settings.h"
#include "platform/audio/AudioNotification.h"
#include "rules/Notification.h"
#include "ui/controls/ElidedText.h"
#include "ui/controls/MyComboBox.h"
#include "ui/framework/StringTable.h"
#include "ui/settings/StoredLines.h"

namespace {

// The sound files the audio notification decodes (libsndfile).
constexpr const char* kSoundFilter =
    "Sound files (*.wav *.flac *.ogg *.oga *.opus *.mp3);;All files (*)";

// Opens a modal dialog that accepts only existing files and preselects the current path. It
// returns an empty string on cancel or when no file comes back, and OnBrowse takes that to mean
// "leave the field as it is".
QString AskSoundFile(QWidget* owner, const QString& current) {
    QFileDialog dialog(owner, "Open Sound File");
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(kSoundFilter);
    dialog.setDefaultSuffix("wav");
    if (!current.isEmpty()) dialog.selectFile(current);
    // The isEmpty check keeps front() from being called on an empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
}

}  // namespace

CAudioPage::CAudioPage(QWidget* parent) : CSettingsPage(parent) {
    BuildControls();
    LoadValues();
}

void CAudioPage::BuildControls() {
    m_pWavRadio = Place(new QRadioButton("Play WAV file", this), kWavRadio, 10, 10, 330, 24);
    m_pTestWav = Place(new QPushButton("Test", this), kTestWavButton, 388, 9, 82, 26);
    // Editable, so a path can be typed as well as taken from the history or from Browse.
    m_pWavFile = Place(new CMyComboBox(this), kWavCombo, 28, 40, 352, 26);
    m_pWavFile->setEditable(true);
    m_pBrowse = Place(new QPushButton("Browse...", this), kBrowseButton, 388, 40, 82, 26);

    m_pSpeakerRadio =
        Place(new QRadioButton("Sound PC speaker for", this), kSpeakerRadio, 10, 82, 170, 24);
    m_pSeconds = DigitsEdit(kSecondsEdit, 184, 82, 56, 24);
    m_pSecondsLabel = Place(new CElidedLabel(this), kSecondsLabel, 246, 82, 100, 24);
    m_pSecondsLabel->SetText("seconds");
    m_pTestSpeaker = Place(new QPushButton("Test", this), kTestSpeakerButton, 388, 81, 82, 26);

    m_pSpeechRadio = Place(new QRadioButton("Use text-to-speech (espeak-ng)", this), kSpeechRadio,
                           10, 122, 330, 24);
    m_pTestSpeech = Place(new QPushButton("Test", this), kTestSpeechButton, 388, 121, 82, 26);
    m_pText = Place(new QPlainTextEdit(this), kSpeechText, 28, 152, 442, 168);
    // Enter makes a new line here; Tab moves on, as in every other field.
    m_pText->setTabChangesFocus(true);

    // The radio index is the stored AudioType.
    m_pType = new QButtonGroup(this);
    m_pType->addButton(m_pWavRadio, kAudioWavFile);
    m_pType->addButton(m_pSpeakerRadio, kAudioSpeakerTones);
    m_pType->addButton(m_pSpeechRadio, kAudioSpeech);

    InitDialog();
    // A switch toggles two buttons. Only the one turned on triggers the update, so it runs once
    // per change.
    connect(m_pType, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on) OnTypeChanged();
    });
    connect(m_pBrowse, &QPushButton::clicked, this, &CAudioPage::OnBrowse);
    connect(m_pTestWav, &QPushButton::clicked, this, [this] { Test(kAudioWavFile); });
    connect(m_pTestSpeaker, &QPushButton::clicked, this, [this] { Test(kAudioSpeakerTones); });
    connect(m_pTestSpeech, &QPushButton::clicked, this, [this] { Test(kAudioSpeech); });
}

void CAudioPage::LoadValues() {
    const CSettings& s = AppSettings();
    m_pWavFile->LoadHistory(kHistoryPrefix, kHistoryKey);
    // Set after the history is loaded, so the stored path is the text shown.
    m_pWavFile->setEditText(QString::fromStdString(s.m_strWavFile.Get()));
    m_pSeconds->setText(QString::number(s.m_nPCSpeakerDuration.load()));
    m_pText->setPlainText(LinesForEditor(s.m_strTTSText.Get()));
    // button() returns null for an id not in the group, for example a stored 5. The page then
    // falls back to the WAV file choice.
    QAbstractButton* chosen = m_pType->button(s.m_nAudioType.load());
    (chosen ? chosen : m_pWavRadio)->setChecked(true);
    // Called directly so the fields match the chosen type even if no toggle signal fires.
    OnTypeChanged();
}

int CAudioPage::SelectedType() const {
    return m_pType->checkedId();
}

void CAudioPage::OnTypeChanged() {
    const int type = SelectedType();
    m_pWavFile->setEnabled(type == kAudioWavFile);
    m_pBrowse->setEnabled(type == kAudioWavFile);
    m_pSeconds->setEnabled(type == kAudioSpeakerTones);
    m_pSecondsLabel->setEnabled(type == kAudioSpeakerTones);
    m_pText->setEnabled(type == kAudioSpeech);
    // Reapplies the test button states for the new type without changing m_bTesting, so a test in
    // progress keeps all three buttons off.
    SetTesting(m_bTesting);
}

void CAudioPage::SetTesting(bool on) {
    m_bTesting = on;
    // One sound at a time, and only the chosen kind is tried.
    const int type = SelectedType();
    // For example, while a WAV test plays, on is true and all three buttons are off. Once it ends
    // with Speaker chosen, only the Speaker button comes back on.
    m_pTestWav->setEnabled(!on && type == kAudioWavFile);
    m_pTestSpeaker->setEnabled(!on && type == kAudioSpeakerTones);
    m_pTestSpeech->setEnabled(!on && type == kAudioSpeech);
}

void CAudioPage::OnBrowse() {
    const QString current = m_pWavFile->currentText();
    // A hook set through SetSoundFileQuestion takes the place of the real dialog.
    const QString path = m_askFile ? m_askFile(current) : AskSoundFile(this, current);
    if (!path.isEmpty()) m_pWavFile->setEditText(path);
}

void CAudioPage::Test(int audioType) {
    // Direct calls to Test can bypass the disabled buttons, so a second test is refused here while
    // one plays.
    if (m_bTesting) return;
    std::string wavFile, text;
    int seconds = 0;
    switch (audioType) {
        case kAudioWavFile:
            // The typed text is used as it stands; only emptiness is checked, not whether the file
            // exists.
            wavFile = m_pWavFile->currentText().toStdString();
            if (wavFile.empty()) {
                Message(StringTableText(kMsgNoWavFile));
                m_pWavFile->setFocus();
                return;
            }
            break;
        case kAudioSpeakerTones: {
            // When ReadInteger gives no value, the test stops without a further message here.
            std::optional<int> value = ReadInteger(m_pSeconds, 0, INT_MAX);
            if (!value) return;
            // Zero seconds is a valid setting, but a test of it would be heard as nothing.
            if (*value == 0) {
                Message("Please enter how many seconds the tones should play.");
                m_pSeconds->setFocus();
                return;
            }
            seconds = *value;
            break;
        }
        case kAudioSpeech:
            // Whitespace-only text counts as empty, but the untrimmed text is what gets spoken.
            if (m_pText->toPlainText().trimmed().isEmpty()) {
                Message("Please enter the text to be spoken.");
                m_pText->setFocus();
                return;
            }
            text = m_pText->toPlainText().toStdString();
            // Tags in the text are expanded against a sample notification event built for the
            // current time.
            ExpandTags(text, SampleNotificationEvent(std::time(nullptr)));
            break;
        // Any other audioType returns without playing and without turning testing on.
        default:
            return;
    }
    SetTesting(true);
    // The worker lambda captures the values by copy, so it reads no widgets. The completion lambda
    // turns testing off, reports a failure and then emits testFinished.
    m_playTest.Start<AudioResult>(
        this,
        [audioType, wavFile, seconds, text](const CancelToken&) {
            return PlayAudioNotification(audioType, wavFile, seconds, text);
        },
        [this](AudioResult result) {
            SetTesting(false);
            if (!result.Ok()) {
                Message("The sound could not be played:\n" + QString::fromStdString(result.error));
            }
            // Emitted after success and failure alike.
            emit testFinished();
        });
}

bool CAudioPage::OnAccept() {
    // Seconds are checked even when another type is chosen, because the value is stored in every
    // case. Here 0 passes, unlike in Test.
    std::optional<int> seconds = ReadInteger(m_pSeconds, 0, INT_MAX);
    if (!seconds) return false;
    const int type = SelectedType();
    const QString wavFile = m_pWavFile->currentText();
    // A sound file is required only when the WAV file type is chosen.
    if (type == kAudioWavFile && wavFile.isEmpty()) {
        Message(StringTableText(kMsgNoWavFile));
        m_pWavFile->setFocus();
        return false;
    }

    CSettings& s = AppSettings();
    // All four fields are stored whatever the type, so the unused ones keep what was typed.
    s.m_nAudioType = type;
    s.m_nPCSpeakerDuration = *seconds;
    s.m_strWavFile = wavFile.toStdString();
    s.m_strTTSText = LinesForStore(m_pText->toPlainText());
    return true;
}

void CAudioPage::Commit() {
    // Writes the combo history under the same prefix and key that LoadHistory read.
    m_pWavFile->SaveHistory(kHistoryPrefix, kHistoryKey);
}

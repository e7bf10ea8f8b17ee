#pragma once

#include <QString>
#include <functional>
#include <string>

#include "ui/framework/BackgroundTask.h"
#include "ui/settings/SettingsPage.h"

class CMyComboBox;
class CElidedLabel;
class QButtonGroup;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

// The Audio page of the Settings dialog (149): how an audio notification sounds, a sound file,
// the alert tones or the spoken text, each with a "Test" button that sounds it at once with
// the values typed (not yet stored), on a worker thread. The page stays usable while a test
// plays; the test buttons wait until it has been heard. User-interface thread only.
class CAudioPage : public CSettingsPage {
    Q_OBJECT

public:
    enum DialogControl : int {
        kWavRadio = 1379,
        kSpeakerRadio = 1381,
        kSpeechRadio = 1380,
        kWavCombo = 1213,
        kBrowseButton = 1004,
        kSecondsEdit = 1382,
        kSecondsLabel = 1383,
        kSpeechText = 1101,
        kTestWavButton = 1480,
        kTestSpeakerButton = 1481,
        kTestSpeechButton = 1482,
    };

    static constexpr const char* kHistoryPrefix = "WAVFile";
    static constexpr const char* kHistoryKey = "Software\\Quenbury\\Orvane\\Settings\\Audio";

    // Picks a sound file, starting at the current one; empty when the user cancelled.
    using SoundFileQuestion = std::function<QString(const QString& current)>;

    explicit CAudioPage(QWidget* parent = nullptr);

    // Sounds the kind (AudioType 0, 1 or 2) with the current field values, as its "Test"
    // button does; a failure is told through Message() once the sound is over.
    void Test(int audioType);
    // True while a test sound plays.
    bool IsTesting() const { return m_bTesting; }

    // Replaces the open-file dialog of "Browse..." (tests).
    void SetSoundFileQuestion(SoundFileQuestion question) { m_askFile = std::move(question); }

    // Saves the sound file history.
    void Commit() override;

signals:
    // A test sound is over (heard, written to the sound file sink, or failed).
    void testFinished();

protected:
    bool OnAccept() override;

private:
    void BuildControls();
    void LoadValues();
    void OnTypeChanged();
    void OnBrowse();
    void SetTesting(bool on);
    int SelectedType() const;

    SoundFileQuestion m_askFile;
    bool m_bTesting = false;
    // The test sound playing; closing the page drops its outcome.
    CBackgroundTask m_playTest;

    QButtonGroup* m_pType = nullptr;
    QRadioButton* m_pWavRadio = nullptr;
    QRadioButton* m_pSpeakerRadio = nullptr;
    QRadioButton* m_pSpeechRadio = nullptr;
    CMyComboBox* m_pWavFile = nullptr;
    QPushButton* m_pBrowse = nullptr;
    QLineEdit* m_pSeconds = nullptr;
    CElidedLabel* m_pSecondsLabel = nullptr;
    QPlainTextEdit* m_pText = nullptr;
    QPushButton* m_pTestWav = nullptr;
    QPushButton* m_pTestSpeaker = nullptr;
    QPushButton* m_pTestSpeech = nullptr;
};

#pragma once

#include <QString>

// The program's numbered texts: the tool tips of dialog controls (looked up by the control's
// id, 1002 to 1499) and the user messages the windows show (103, 57344 and up). Empty when the
// table holds no text of that number. Safe from any thread.
QString StringTableText(int id);

// The user messages that code asks for by number.
enum MessageId : int {
    kMsgProductName = 57344,        // the title of the program's message boxes
    kMsgFindingComputers = 57382,   // Find Computers while its list is empty
    kMsgResolvingAddress = 57402,   // Trace Route while its list is empty
    kMsgResolveFailed = 57403,      // %s: the host
    kMsgNoWavFile = 57405,          // the audio test or OK without a sound file
    kMsgRetrievingVersion = 57418,  // the version history while it loads
    kMsgOpenBrowser = 57421,        // asked before a page opens in the web browser
    kMsgNeedInternet = 57422,       // an on-line service could not be reached
    kMsgVersionAvailable = 57423,   // %s: the version
    kMsgDomainBeingSearched = 57425,
};

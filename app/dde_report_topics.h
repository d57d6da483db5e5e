// Report windows opened for the link server when a client asks for a topic
// that no open window has: the topic's name says which report and for what.
#pragma once

class TLinkServerHost;

// The opener the main window hands to its link server.
TLinkServerHost* ReportTopicOpener();

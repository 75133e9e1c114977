#pragma once

#include <string>

namespace Engine::Web {

// The page's services that the rest of the engine reaches through here (the browser build only; the
// --js-library WebLibrary.js has their page side).

// A vibration of `milliseconds` where the browser has navigator.vibrate; nothing elsewhere.
void Vibrate(int milliseconds);
// Names the localStorage entry of the page's ring of recent analytics lines (the game's own, such as
// "mygame.analytics"); until it is named, lines go to the console only.
void SetAnalyticsRing(const std::string& key);
// One analytics line (a JSON object's text) to the console and the ring (its last 500 lines). False when
// the ring could not be written (or has no name).
bool RecordAnalytics(const std::string& line);
// A start-up failure's one line, shown by the page over the canvas (Module.pdShowError).
void ShowError(const std::string& line);

// Offers the bytes of `file` (in the in-memory file system) as a download named `name`: a Blob URL and a
// click on an <a download>. False when the file cannot be read or there is no document.
bool OfferDownload(const std::string& name, const std::string& file);
// Keeps `folder` (made if missing) in the browser's IndexedDB, so that what is written there survives a
// reload: what was kept is read back now (in the background; a few milliseconds), and changes are written
// out every few seconds and when the page is hidden.
void KeepFolder(const std::string& folder);

// Lists for fetching, in the background and one at a time, the paintings that `manifestPath` (a JSON file in
// the in-memory file system) lists: {"base": URL prefix, "root": "/assets/paintings/", "paintings":
// [{"name", "files": [...]}]}. Each file is written under a temporary name and renamed into root/name/;
// a painting counts as arrived once all its files are in. From here on PendingAssets answers for them.
// Returns how many paintings are on their way (0 without a manifest). The fetches begin with
// BeginFetchingPaintings, or at once for a painting the game asks for.
int StartFetchingPaintings(const std::string& manifestPath);
// Lets the listed fetches go: called once the first level can be played.
void BeginFetchingPaintings();

}  // namespace Engine::Web

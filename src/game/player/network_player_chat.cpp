// Chat: a console line that is not a command goes to the server, which names its sender and
// passes it to every other client; the sender's own HUD has shown it already. The line leaves
// as the console takes it (no '<' or '>', no longer than a chat line), and the server cleans
// what it passes on all the same.
#include "game/player/network_player.h"
#include "game/world/peer_text.h"

namespace qs::game {

void NetworkPlayer::OnConsoleNewCommand(const std::string& text) {
    if (!isLocalPlayer() || text.empty() || text.front() == '/' || text.front() == '<') return;
    const std::string line = ConsoleLine(text, MAX_CHAT_LENGTH);
    if (!line.empty()) SendCommand(&NetworkPlayer::CmdSendTextChat, line);
}

}  // namespace qs::game

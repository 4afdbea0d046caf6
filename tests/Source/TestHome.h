#pragma once

#include <string>

/** The temporary HOME every test of this binary runs in (made before the first test, so the product's
    folders, fixed at their first use, lie inside it). */
const std::string& testHome();
/** HOME/Documents/QRV/Velmora/Ardmoor/Banks. */
std::string testBanksFolder();

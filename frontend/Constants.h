#pragma once
// Names of the stored keys and of the object tags the game compares.
#include <string>

namespace frontend {

class Constants {
public:
    static inline const std::string CTOTALLEVELS = "CTOTALLEVELS";      // reserved; nothing stores it
    static inline const std::string CTOTALVEHICLES = "CTOTALVEHICLES";  // reserved; nothing stores it
    static inline const std::string CTOTALCASH = "CTOTALCASH";
    static inline const std::string CUNLOCKEDLEVELS = "CUNLOCKEDLEVELS";
    /// Prefix of the per-vehicle ownership keys: "CUNLOCKEDVEHICLES" + index.
    static inline const std::string CUNLOCKEDVEHICLES = "CUNLOCKEDVEHICLES";
    static inline const std::string CCURRENTVEHICLE = "CCURRENTVEHICLE";
    static inline const std::string CRATEUS = "CRATEUS";
    /// The camera view chosen last (index; 0 = the chase view).
    static inline const std::string CAMVIEW = "CAMVIEW";

    static inline const std::string tagParking = "tagParking";
    static inline const std::string tagCheckpoint = "tagCheckpoint";
    // These two tags differ from their member names.
    static inline const std::string tagStartCheckpoint = "StartCheckpoint";
    static inline const std::string tagTouchpoint = "Touchpoint";
    static constexpr const char* tagjump = "tagjump";
    static constexpr const char* tagtutHit = "tagtutHit";
    static inline const std::string car = "car";  // reserved; nothing compares it

    /// Music mute switch: 1 = off. Capital M; distinct from the effects key.
    static constexpr const char* kKEYISMUSICMUTE = "Music";
    /// Effects mute switch: 1 = off. All lower case: "Sound" is another key.
    static constexpr const char* kKEYISSOUNDMUTE = "sound";
};

}  // namespace frontend

#pragma once
// What the ads manager will do with a mediation configuration, in the words
// of the maker who wrote it: for every placeholder the game asks for
// (GamePlaceholders.h), whether its table has it and which of its networks
// the waterfall reaches and can show; whether the banner shows; and, for each
// network a list reaches, whether it has the identifier it needs, and whether
// that is still a test identifier with test mode off.
//
// It judges a configuration read to its end by
// AdMediationServerController::ReadDocument, with the document it came from
// (for the member names the records do not keep, and so for the pointers).
// It reads only; every finding goes to `findings`. How each value was read
// (names that read as NONE, flags that are not true or false) is the
// reader's to say, not this.
#include "ads/AdMediationServerController.h"
#include "ads/MediationDocument.h"
#include "platform/json/findings.h"

namespace ads {

void AuditMediation(const MediationDocument& document, const AdMediationServerController::MediationConfig& config,
                    platform::Findings& findings);

}  // namespace ads

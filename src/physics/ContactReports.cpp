/*
 * Computes a touching pair's report flags: any pair with a trigger gets the trigger defaults, and
 * other pairs solve contacts and add touch-found only when their word0/word1 masks match
 * crosswise.
 */
#include "physics/ContactReports.h"

uint32_t contactReportFilterShader(uint32_t attributes0, const FilterData& data0,
                                   uint32_t attributes1, const FilterData& data1) {
    if ((attributes0 & kFilterObjectTrigger) != 0 || (attributes1 & kFilterObjectTrigger) != 0) {
        return PairFlag::TriggerDefault;
    }
    uint32_t flags = PairFlag::ContactDefault;
    if ((data0.word0 & data1.word1) != 0 && (data1.word0 & data0.word1) != 0) {
        flags |= PairFlag::NotifyTouchFound;
    }
    return flags;
}

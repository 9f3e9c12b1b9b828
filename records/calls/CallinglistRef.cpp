/*
 * Resolves a CallinglistRef; a shared one asks for QVCallinglist::sharedInstance() again at each
 * get().
 */
#include "CallinglistRef.h"

#include "QVCallinglist.h"

namespace quorvel {

CallinglistRef CallinglistRef::shared()
{
    CallinglistRef ref;
    ref.m_shared = true;
    return ref;
}

QVCallinglist *CallinglistRef::get() const
{
    return m_shared ? QVCallinglist::sharedInstance() : m_store;
}

} // namespace quorvel

/*
 * Keeps two pairs of hash maps, one pair for parameter indices and one for metadata keys, so that
 * a binding can be looked up from either side. Adding and removing touch both maps of a pair,
 * while a lookup reads just the one for its direction. Nothing checks that the two maps agree;
 * that rests on callers adding and removing matching pairs.
 */
#include <corvane_audio/parameters/ParameterBinder.h>

namespace Corvane
{

ParameterBinder::ParameterBinder() = default;
ParameterBinder::~ParameterBinder() = default;

// Binding an index again replaces its forward entry but leaves the old reverse one: after (3, 5)
// and (3, 7), block 5 still leads back to 3. Remove the old pair first to keep both directions in
// step.
void ParameterBinder::addBinding (int applicationIndex, int blockIndex)
{
    forward.put (applicationIndex, blockIndex);
    reverse.put (blockIndex, applicationIndex);
}

// Pass the pair exactly as it was added. With mixed pairs, each of two bindings would lose one
// direction and keep the other.
void ParameterBinder::removeBinding (int applicationIndex, int blockIndex)
{
    forward.removeEntry (applicationIndex);
    reverse.removeEntry (blockIndex);
}

// An index that was bound to -1 looks the same as an unbound one here; hasForwardBinding tells
// them apart.
int ParameterBinder::getForwardBinding (int applicationIndex) const
{
    return forward.containsKey (applicationIndex) ? forward.get (applicationIndex) : -1;
}

int ParameterBinder::getReverseBinding (int blockIndex) const
{
    return reverse.containsKey (blockIndex) ? reverse.get (blockIndex) : -1;
}

bool ParameterBinder::hasForwardBinding (int applicationIndex) const
{
    return forward.containsKey (applicationIndex);
}

bool ParameterBinder::hasReverseBinding (int blockIndex) const
{
    return reverse.containsKey (blockIndex);
}

// Asks the virtual hasForwardBinding, so a subclass that overrides it also changes this overload,
// whereas the one without a fallback reads the map directly.
int ParameterBinder::getForwardBinding (int applicationIndex, int fallback) const
{
    return hasForwardBinding (applicationIndex) ? forward.get (applicationIndex) : fallback;
}

int ParameterBinder::getReverseBinding (int blockIndex, int fallback) const
{
    return hasReverseBinding (blockIndex) ? reverse.get (blockIndex) : fallback;
}

// Two application indices bound to the same block index count as 2, although the reverse map holds
// one entry for them.
int ParameterBinder::size() const
{
    return forward.size();
}

void ParameterBinder::addMetadataBinding (const String& applicationKey, const String& blockKey)
{
    metadataForward.put (applicationKey, blockKey);
    metadataReverse.put (blockKey, applicationKey);
}

void ParameterBinder::removeMetadataBinding (const String& applicationKey, const String& blockKey)
{
    metadataForward.removeEntry (applicationKey);
    metadataReverse.removeEntry (blockKey);
}

String ParameterBinder::getMetadataForwardBinding (const String& applicationKey) const
{
    return metadataForward.containsKey (applicationKey) ? metadataForward.get (applicationKey) : String();
}

String ParameterBinder::getMetadataReverseBinding (const String& blockKey) const
{
    return metadataReverse.containsKey (blockKey) ? metadataReverse.get (blockKey) : String();
}

String ParameterBinder::getMetadataForwardBinding (const String& applicationKey, const String& fallback) const
{
    return hasMetadataForwardBinding (applicationKey) ? metadataForward.get (applicationKey) : fallback;
}

String ParameterBinder::getMetadataReverseBinding (const String& blockKey, const String& fallback) const
{
    return hasMetadataReverseBinding (blockKey) ? metadataReverse.get (blockKey) : fallback;
}

bool ParameterBinder::hasMetadataForwardBinding (const String& applicationKey) const
{
    return metadataForward.containsKey (applicationKey);
}

bool ParameterBinder::hasMetadataReverseBinding (const String& blockKey) const
{
    return metadataReverse.containsKey (blockKey);
}

int ParameterBinder::sizeOfMetadata() const
{
    return metadataForward.size();
}

} // namespace Corvane

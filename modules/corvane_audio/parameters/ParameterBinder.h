#pragma once

#include <corvane_core/containers/HashMap.h>
#include <corvane_core/text/String.h>

namespace Corvane
{

/** Translates between the application's parameter indices and metadata keys and those of one
    processing block: forward maps application to block, reverse maps block to application.

    Subclasses fill the maps in their constructors; afterwards the binder is only read, so readers on
    any thread see fixed maps. Each map holds one value per key, so a binding is a one-to-one pair only
    while no key is bound twice.
*/
class ParameterBinder
{
public:
    ParameterBinder();
    virtual ~ParameterBinder();

    virtual void addBinding (int applicationIndex, int blockIndex);
    /** Removes applicationIndex from the forward map and blockIndex from the reverse map, independently. */
    virtual void removeBinding (int applicationIndex, int blockIndex);
    /** The bound block index; -1 for an unbound application index. */
    virtual int getForwardBinding (int applicationIndex) const;
    /** The bound application index; -1 for an unbound block index. */
    virtual int getReverseBinding (int blockIndex) const;
    virtual bool hasForwardBinding (int applicationIndex) const;
    virtual bool hasReverseBinding (int blockIndex) const;
    virtual int getForwardBinding (int applicationIndex, int fallback) const;
    virtual int getReverseBinding (int blockIndex, int fallback) const;
    /** The number of forward bindings. */
    virtual int size() const;

    virtual void addMetadataBinding (const String& applicationKey, const String& blockKey);
    virtual void removeMetadataBinding (const String& applicationKey, const String& blockKey);
    /** The bound key; a null string for an unbound key. */
    virtual String getMetadataForwardBinding (const String& applicationKey) const;
    virtual String getMetadataReverseBinding (const String& blockKey) const;
    virtual String getMetadataForwardBinding (const String& applicationKey, const String& fallback) const;
    virtual String getMetadataReverseBinding (const String& blockKey, const String& fallback) const;
    virtual bool hasMetadataForwardBinding (const String& applicationKey) const;
    virtual bool hasMetadataReverseBinding (const String& blockKey) const;
    /** The number of forward metadata bindings. */
    virtual int sizeOfMetadata() const;

private:
    HashMap<int, int> forward;
    HashMap<int, int> reverse;
    HashMap<String, String> metadataForward;
    HashMap<String, String> metadataReverse;
};

} // namespace Corvane

#pragma once

#include <corvane_audio/application/ApplicationDescriptor.h>

#include <corvane_core/files/File.h>

namespace Corvane
{

/** An application descriptor with what an audio application needs: channel counts, the sample precision
    and where its program banks live. */
class AudioApplicationDescriptor : public ApplicationDescriptor
{
public:
    explicit AudioApplicationDescriptor (bool twoDigitVersionFields);
    ~AudioApplicationDescriptor() override;

    virtual int getNumInputChannels() const { return numInputChannels; }
    virtual int getNumOutputChannels() const { return numOutputChannels; }
    virtual bool isDoublePrecision() const { return doublePrecision; }

    /** The program banks folder when it exists as a directory. Otherwise a process-wide fallback,
        "${documents}/<vendor>/<name>/Banks", built once from the descriptor that first needs it. */
    virtual const File& getProgramBanksFolder() const;

    /** The extension of bank files, without a leading dot ("json" unless set). */
    virtual const String& getProgramBanksExtension() const { return programBanksExtension; }

    virtual void setNumInputChannels (int count);
    virtual void setNumOutputChannels (int count);
    virtual void setDoublePrecision (bool shouldBeDouble);
    virtual void setProgramBanksFolder (const File& folder);
    virtual void setProgramBanksExtension (const String& extension);

private:
    int numInputChannels = 2;
    int numOutputChannels = 2;
    bool doublePrecision = false;
    File programBanksFolder;
    String programBanksExtension;
};

} // namespace Corvane

#pragma once
// Data block files: what the data-file writers produce and the transfer layer carries to scales.
// A file is a run of 1300-byte blocks and nothing else; each block starts with one scale frame
// and is zero after the frame's CRC. All frames of a file share one table code and record size.
// A file that replaces the scale's table starts with a clearing block: control word 0x0DE8, one
// record of zero bytes.

#include "transfer/frame/ScaleFrame.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

inline constexpr std::size_t DataBlockSize = 1300;
// The largest record run that fits a block beside the header and the CRC.
inline constexpr std::size_t MaxBlockRecordBytes = DataBlockSize - FrameOverhead;

using DataBlock = std::array<uint8_t, DataBlockSize>;

// Fills block with one frame of the given records (a multiple of recordSize, at most
// MaxBlockRecordBytes) and zero padding. Returns false, leaving block untouched, when the records
// do not fit or are not whole records.
[[nodiscard]] bool BuildDataBlock(DataBlock &block, uint16_t tableCode, uint16_t recordSize,
                                  std::span<const uint8_t> records,
                                  FrameOperation operation = FrameOperation::Data);

// Writes blocks to a file (created or emptied) or to a memory buffer. Blocks bound for a file are
// built in place in a run of staged blocks that goes out in one write when it is full, so a whole
// data file takes few system calls and no block is copied on its way to the file. Blocks bound
// for a buffer are appended as each is committed.
class DataBlockFile
{
public:
    DataBlockFile() = default;
    ~DataBlockFile();
    DataBlockFile(const DataBlockFile &) = delete;
    DataBlockFile &operator=(const DataBlockFile &) = delete;

    // Creates or empties the file. False when it cannot be opened for writing.
    [[nodiscard]] bool open(const std::string &path);
    // Appends the blocks to *buffer instead of a file.
    void openBuffer(std::vector<uint8_t> *buffer);
    bool isOpen() const { return m_file || m_buffer; }

    [[nodiscard]] bool writeBlock(const DataBlock &block);
    // The block to fill in place: the same one until commitBlock(), its bytes left from earlier
    // blocks (the filler sets all 1300). nullptr when nothing is open or a write has failed.
    DataBlock *stageBlock();
    // Writes the staged block (at once to a buffer, with its run to a file). False when a write
    // has failed.
    [[nodiscard]] bool commitBlock();
    // One block with the records (see BuildDataBlock); false when they do not fit or a write fails.
    [[nodiscard]] bool writeRecords(uint16_t tableCode, uint16_t recordSize,
                                    std::span<const uint8_t> records,
                                    FrameOperation operation = FrameOperation::Data);
    // The clearing block: operation 8, one zero record of recordSize bytes.
    [[nodiscard]] bool writeClearingBlock(uint16_t tableCode, uint16_t recordSize);

    // Closes the file; false when any write or the close failed. A buffer is just released.
    [[nodiscard]] bool close();
    int blocksWritten() const { return m_blocks; }

private:
    // Writes the staged run to the file.
    void drain();

    std::FILE *m_file = nullptr;
    std::vector<uint8_t> *m_buffer = nullptr;
    std::vector<DataBlock> m_stage;
    std::size_t m_staged = 0; // complete blocks in m_stage
    bool m_failed = false;
    int m_blocks = 0;
};

// Packs fixed-size records into blocks of at most perBlock records: fill the slot that
// nextRecord() returns (zeroed, recordSize bytes); a full block is written at once, the rest by
// flush(). The frame of a block is built in place in the file's staged block, so no record is
// copied on its way to a file; nothing else may write to the file while records are pending.
class BlockPacker
{
public:
    BlockPacker(DataBlockFile &file, uint16_t tableCode, uint16_t recordSize, uint16_t perBlock,
                FrameOperation operation = FrameOperation::Data);
    ~BlockPacker() = default;

    std::span<uint8_t> nextRecord();
    // Writes the pending records, if any, as one block. False when a write failed.
    [[nodiscard]] bool flush();
    int blocksWritten() const { return m_blocks; }
    int recordsWritten() const { return m_records; }

private:
    DataBlockFile &m_file;
    DataBlock *m_block = nullptr; // the staged block while records are pending
    DataBlock m_scratch; // where records go once nothing can be written any more
    uint16_t m_tableCode;
    uint16_t m_recordSize;
    uint16_t m_perBlock;
    uint8_t m_operation;
    uint16_t m_pending = 0;
    int m_blocks = 0;
    int m_records = 0;
    bool m_ok = true;
};

enum class [[nodiscard]] BlockFileError{
    None = 0,
    BadSize, // not a whole number of 1300-byte blocks (an empty file is one too)
    BadFrame, // a block does not start with a sound frame (see *frameError)
    FrameTooLong, // the frame runs past the block's end
    BadPadding, // a byte after the frame's CRC is not zero
    MixedTables, // frames of one file differ in table code or record size
};

const char *blockFileErrorText(BlockFileError error);

// Reads a whole data block file. On failure *badBlock gets the 0-based number of the block at
// fault and *frameError the frame's error where there is one; frames then holds the good blocks
// before it.
BlockFileError ReadDataBlockFile(std::span<const uint8_t> bytes, std::vector<ScaleFrame> &frames,
                                 std::size_t *badBlock = nullptr, FrameError *frameError = nullptr);

// Checks a whole data block file as ReadDataBlockFile does, giving each block's frame (without
// its padding) as a view into bytes instead of a copy.
BlockFileError ScanDataBlockFile(std::span<const uint8_t> bytes, std::vector<FrameView> &frames,
                                 std::size_t *badBlock = nullptr, FrameError *frameError = nullptr);

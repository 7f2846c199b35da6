/*
 * Turns runs of fixed-size records into 1300-byte blocks, and checks and unpacks such runs of
 * blocks again. When writing, a block is filled, either in place in the staged slot or copied
 * there, and then committed; commits go straight to a memory buffer or collect in m_stage until
 * drain() writes the run. A failed write stays recorded in m_failed until the next open, so a
 * caller may check only the final flush() and close(). When reading, one scanning loop does the
 * checks and passes each accepted frame to a callback that either copies it or keeps a view.
 */
#include "transfer/frame/DataBlockFile.h"

#include "transfer/frame/ByteOrder.h"

#include <algorithm>
#include <cstring>

bool BuildDataBlock(DataBlock &block, uint16_t tableCode, uint16_t recordSize,
                    std::span<const uint8_t> records, FrameOperation operation)
{
    // The zero test must come first, as it protects the modulo. An empty records span passes and
    // gives a frame with a record count of 0.
    if (recordSize == 0 || records.size() % recordSize != 0 || records.size() > MaxBlockRecordBytes)
        return false;
    // Clearing the whole block first gives the zero padding behind the frame that scanBlocks()
    // insists on.
    block.fill(0);
    const auto count = static_cast<uint16_t>(records.size() / recordSize);
    std::memcpy(block.data() + FrameHeaderSize, records.data(), records.size());
    FillBlockHeader(block, tableCode, recordSize, count, static_cast<uint8_t>(operation));
    SealFrame(block);
    return true;
}

DataBlockFile::~DataBlockFile()
{
    // A writer that needs the outcome calls close() itself; here the file is abandoned.
    (void)close();
}

static_assert(sizeof(DataBlock) == DataBlockSize, "staged blocks are written as one run");

namespace {
// 64 blocks at a time: a 100 000-record PLU file is some 800 writes, not 50 000.
constexpr std::size_t StagedBlocks = 64;
} // namespace

bool DataBlockFile::open(const std::string &path)
{
    (void)close(); // an earlier file left open is abandoned, as in the destructor
    // Both are reset before fopen, so the object can be reused after a failure. If fopen fails,
    // isOpen() stays false and stageBlock() returns nullptr.
    m_failed = false;
    m_blocks = 0;
    m_file = std::fopen(path.c_str(), "wb");
    if (!m_file)
        return false;
    // The staged run is the buffer: stdio would only copy it once more.
    std::setvbuf(m_file, nullptr, _IONBF, 0);
    m_stage.resize(StagedBlocks);
    m_staged = 0;
    return true;
}

void DataBlockFile::openBuffer(std::vector<uint8_t> *buffer)
{
    (void)close(); // an earlier file left open is abandoned, as in the destructor
    m_failed = false;
    m_blocks = 0;
    m_buffer = buffer;
    // One slot is enough for a buffer: commitBlock() appends it at once and m_staged stays 0.
    m_stage.resize(1);
    m_staged = 0;
}

DataBlock *DataBlockFile::stageBlock()
{
    if (m_failed || !isOpen())
        return nullptr;
    // The index is in range because commitBlock() drains, and so returns m_staged to 0, as soon as
    // it reaches m_stage.size().
    return &m_stage[m_staged];
}

bool DataBlockFile::commitBlock()
{
    // Committing with nothing open counts as a failed write too, and makes later commits and
    // close() report failure until the next open.
    if (m_failed || !isOpen()) {
        m_failed = true;
        return false;
    }
    if (m_buffer) {
        const DataBlock &block = m_stage[0];
        m_buffer->insert(m_buffer->end(), block.begin(), block.end());
    } else if (++m_staged == m_stage.size()) {
        drain();
    }
    // This counts commits, not blocks on disk: after 10 commits to a file it stands at 10 while
    // all ten still wait in m_stage.
    if (!m_failed)
        ++m_blocks;
    return !m_failed;
}

void DataBlockFile::drain()
{
    // fwrite returns the number of whole blocks written, so a short count is a failure. The run is
    // dropped either way and not tried again.
    if (m_file && m_staged > 0
        && std::fwrite(m_stage.data(), sizeof(DataBlock), m_staged, m_file) != m_staged)
        m_failed = true;
    m_staged = 0;
}

bool DataBlockFile::writeBlock(const DataBlock &block)
{
    DataBlock *slot = stageBlock();
    if (!slot) {
        m_failed = true;
        return false;
    }
    *slot = block;
    return commitBlock();
}

bool DataBlockFile::writeRecords(uint16_t tableCode, uint16_t recordSize,
                                 std::span<const uint8_t> records, FrameOperation operation)
{
    DataBlock block;
    // Records that do not fit return false without setting m_failed, so the file can still take
    // further blocks.
    if (!BuildDataBlock(block, tableCode, recordSize, records, operation))
        return false;
    return writeBlock(block);
}

bool DataBlockFile::writeClearingBlock(uint16_t tableCode, uint16_t recordSize)
{
    if (recordSize == 0 || recordSize > MaxBlockRecordBytes)
        return false;
    // The braces zero the block, which supplies the one zero record that the header's count of 1
    // announces.
    DataBlock block{};
    FillBlockHeader(block, tableCode, recordSize, 1, static_cast<uint8_t>(FrameOperation::Clear));
    SealFrame(block);
    return writeBlock(block);
}

bool DataBlockFile::close()
{
    // After a failure the blocks still staged are dropped, but the file is closed all the same.
    // With nothing open, close() just repeats whether a failure is on record.
    if (m_file && !m_failed)
        drain();
    bool ok = !m_failed;
    if (m_file) {
        if (std::fclose(m_file) != 0)
            ok = false;
        m_file = nullptr;
    }
    m_buffer = nullptr;
    m_staged = 0;
    return ok;
}

BlockPacker::BlockPacker(DataBlockFile &file, uint16_t tableCode, uint16_t recordSize,
                         uint16_t perBlock, FrameOperation operation)
    : m_file(file),
      m_tableCode(tableCode),
      m_recordSize(recordSize),
      m_perBlock(perBlock),
      m_operation(static_cast<uint8_t>(operation))
{
    // A packer that could overrun its block is a programming error, not a data error.
    if (m_recordSize == 0 || m_perBlock == 0)
        m_perBlock = 1;
    // With 1000-byte records a perBlock of 2 asks for 2000 bytes; the division gives at most 1, so
    // each block takes one record.
    if (std::size_t(m_recordSize) * m_perBlock > MaxBlockRecordBytes)
        m_perBlock = static_cast<uint16_t>(std::max<std::size_t>(
                1, MaxBlockRecordBytes / std::max<uint16_t>(m_recordSize, 1)));
}

std::span<uint8_t> BlockPacker::nextRecord()
{
    // A full block is flushed only on the next call, because the caller is still filling the last
    // slot when it is handed out. The final flush() is therefore needed even when the last block
    // is exactly full.
    if (m_pending == m_perBlock)
        (void)flush(); // a failed block is kept in m_ok and reported by the final flush()
    if (m_pending == 0) {
        m_block = m_file.stageBlock();
        if (!m_block) {
            // Nothing can be written: the records go to a scratch block that flush() drops.
            m_ok = false;
            m_block = &m_scratch;
        }
    }
    const std::size_t off = FrameHeaderSize + std::size_t(m_pending) * m_recordSize;
    std::span<uint8_t> slot(m_block->data() + off, m_recordSize);
    // The staged block still holds bytes of earlier blocks, so a slot must be zeroed before the
    // caller sets only some of its bytes.
    std::fill(slot.begin(), slot.end(), uint8_t(0));
    ++m_pending;
    return slot;
}

bool BlockPacker::flush()
{
    // With nothing pending no block is written, and the result still tells of an earlier failure.
    if (m_pending == 0)
        return m_ok;
    const std::size_t n = std::size_t(m_pending) * m_recordSize;
    if (m_ok) {
        // The staged block holds an earlier block's bytes behind the records: zero them.
        std::fill(m_block->begin() + static_cast<std::ptrdiff_t>(FrameHeaderSize + n),
                  m_block->end(), uint8_t(0));
        FillBlockHeader(*m_block, m_tableCode, m_recordSize, m_pending, m_operation);
        SealFrame(*m_block);
        if (m_file.commitBlock()) {
            ++m_blocks;
            m_records += m_pending;
        } else {
            m_ok = false;
        }
    }
    // Reset after a failure as well, so that the next record starts again at the front of a block
    // and cannot run past the scratch block.
    m_pending = 0;
    m_block = nullptr;
    return m_ok;
}

const char *blockFileErrorText(BlockFileError error)
{
    switch (error) {
    case BlockFileError::None:
        return "no error";
    case BlockFileError::BadSize:
        return "not a whole number of 1300-byte blocks";
    case BlockFileError::BadFrame:
        return "block does not hold a sound frame";
    case BlockFileError::FrameTooLong:
        return "frame longer than its block";
    case BlockFileError::BadPadding:
        return "non-zero bytes after the frame";
    case BlockFileError::MixedTables:
        return "blocks of different tables in one file";
    }
    return "unknown block file error";
}

namespace {

// Walks the blocks, handing each sound frame to take; stops at the first fault.
template <class Take>
BlockFileError scanBlocks(std::span<const uint8_t> bytes, std::size_t *badBlock,
                          FrameError *frameError, Take take)
{
    if (frameError)
        *frameError = FrameError::None;
    if (badBlock)
        *badBlock = 0;
    if (bytes.empty() || bytes.size() % DataBlockSize != 0)
        return BlockFileError::BadSize;
    const std::size_t blocks = bytes.size() / DataBlockSize;
    FrameView first;
    for (std::size_t i = 0; i < blocks; ++i) {
        // Set before the checks, so it names the faulty block on any return from the loop. After
        // success it holds the index of the last block.
        if (badBlock)
            *badBlock = i;
        const auto block = bytes.subspan(i * DataBlockSize, DataBlockSize);
        const auto promised = frameSizeFromHeader(block);
        // The start byte is tested too, so that a block which does not begin like a frame is left
        // to checkScaleFrame() and not reported as too long.
        if (promised && *promised > DataBlockSize && block[0] == FrameStartByte)
            return BlockFileError::FrameTooLong;
        FrameView frame;
        const FrameError e = checkScaleFrame(block, frame);
        if (e != FrameError::None) {
            if (frameError)
                *frameError = e;
            return BlockFileError::BadFrame;
        }
        if (std::any_of(block.begin() + static_cast<std::ptrdiff_t>(frame.bytes.size()),
                        block.end(), [](uint8_t b) { return b != 0; }))
            return BlockFileError::BadPadding;
        if (i == 0)
            first = frame;
        else if (first.tableCode != frame.tableCode || first.recordSize != frame.recordSize)
            return BlockFileError::MixedTables;
        // The callback runs after all checks of the block, so the caller's list never holds a
        // faulty frame.
        take(frame);
    }
    return BlockFileError::None;
}

} // namespace

BlockFileError ReadDataBlockFile(std::span<const uint8_t> bytes, std::vector<ScaleFrame> &frames,
                                 std::size_t *badBlock, FrameError *frameError)
{
    frames.clear();
    return scanBlocks(bytes, badBlock, frameError, [&](const FrameView &v) {
        ScaleFrame &f = frames.emplace_back();
        f.tableCode = v.tableCode;
        f.controlWord = v.controlWord;
        f.recordCount = v.recordCount;
        f.recordSize = v.recordSize;
        f.tail = { v.bytes[12], v.bytes[13], v.bytes[14] };
        // FrameOverhead covers the header and the CRC, so the subspan is exactly the record bytes
        // between them.
        const auto body = v.bytes.subspan(FrameHeaderSize, v.bytes.size() - FrameOverhead);
        f.records.assign(body.begin(), body.end());
    });
}

BlockFileError ScanDataBlockFile(std::span<const uint8_t> bytes, std::vector<FrameView> &frames,
                                 std::size_t *badBlock, FrameError *frameError)
{
    frames.clear();
    // One frame per block is the upper bound. The views point into bytes, which must outlive
    // frames.
    frames.reserve(bytes.size() / DataBlockSize);
    return scanBlocks(bytes, badBlock, frameError,
                      [&](const FrameView &v) { frames.push_back(v); });
}

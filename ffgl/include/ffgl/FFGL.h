// The FFGL 2.x binary interface: function codes, result values and the records that
// cross the plugMain boundary. Plain C layout only, so the headless host can share it
// without seeing any of the kit's classes.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(_WIN32)
// On Windows the exported functions and host callbacks use __stdcall; other platforms use the
// default convention.
#define FFGL_CALL __stdcall
#define FFGL_EXPORT extern "C" __declspec(dllexport)
#else
#define FFGL_CALL
// Default visibility keeps the entry point exported even when the library is built with hidden
// symbols.
#define FFGL_EXPORT extern "C" __attribute__((visibility("default")))
#endif

typedef unsigned int FFGLuint; // GLuint without pulling in GL headers

// One argument slot carries either a 32-bit value or a pointer to a record. On a 64-bit build the
// union is 8 bytes, because the pointer is.
union FFMixed {
    uint32_t UIntValue;
    void* PointerValue;
};

// The host's single entry point: code selects the function, input carries a value or a record
// pointer, and instance identifies the plugin instance.
typedef FFMixed(FFGL_CALL* FF_Main_FuncPtr)(uint32_t code, FFMixed input, void* instance);
typedef void(FFGL_CALL* FFGLLogFunc)(char* text);
typedef void(FFGL_CALL* FF_SetLogCallback_FuncPtr)(FFGLLogFunc log);

// Results. Hooks of the kit return these too (FF_FAIL is -1 as a signed value).
typedef uint32_t FFResult;
constexpr uint32_t FF_SUCCESS = 0;
// All bits set; read as a signed 32-bit value this is -1.
constexpr uint32_t FF_FAIL = 0xFFFFFFFFu;
constexpr uint32_t FF_TRUE = 1;
constexpr uint32_t FF_FALSE = 0;
constexpr uint32_t FF_SUPPORTED = 1;
constexpr uint32_t FF_UNSUPPORTED = 0;

// Function codes.
enum FFGLFunctionCode : uint32_t {
    FF_GET_INFO = 0,
    FF_DEINITIALISE = 2,
    FF_GET_NUM_PARAMETERS = 4,
    FF_GET_PARAMETER_NAME = 5,
    FF_GET_PARAMETER_DEFAULT = 6,
    FF_GET_PARAMETER_DISPLAY = 7,
    FF_SET_PARAMETER = 8,
    FF_GET_PARAMETER = 9,
    FF_GET_PLUGIN_CAPS = 10,
    FF_GET_EXTENDED_INFO = 13,
    FF_GET_PARAMETER_TYPE = 15,
    FF_GET_INPUT_STATUS = 16,
    FF_PROCESS_OPENGL = 17,
    FF_INSTANTIATE_GL = 18,
    FF_DEINSTANTIATE_GL = 19,
    FF_SET_TIME = 20,
    FF_CONNECT = 21,
    FF_DISCONNECT = 22,
    FF_RESIZE = 23,
    FF_GET_NUM_PARAMETER_ELEMENTS = 31,
    FF_GET_PARAMETER_USAGE = 32,
    FF_GET_PLUGIN_SHORT_NAME = 33,
    FF_INITIALISE_V2 = 34,
    FF_GET_PARAMETER_ELEMENT_NAME = 35,
    FF_GET_PARAMETER_ELEMENT_VALUE = 36,
    FF_SET_PARAMETER_ELEMENT_VALUE = 37,
    FF_SET_BEATINFO = 38,
    FF_SET_HOSTINFO = 39,
    FF_SET_SAMPLERATE = 40,
    FF_GET_RANGE = 41,
    FF_GET_THUMBNAIL = 42,
    FF_GET_PARAMETER_VISIBILITY = 45,
    FF_GET_PARAMETER_EVENTS = 46,
    FF_GET_NUM_ELEMENT_SEPARATORS = 47,
    FF_GET_SEPARATOR_ELEMENT_INDEX = 48,
    FF_ENABLE_PLUGIN_CAP = 49,
    FF_GET_PARAM_GROUP = 50,
    FF_GET_PARAM_DISPLAY_NAME = 51,
};

// Parameter type codes.
enum FFGLParamType : uint32_t {
    FF_TYPE_BOOLEAN = 0,
    FF_TYPE_EVENT = 1,
    FF_TYPE_RED = 2,
    FF_TYPE_GREEN = 3,
    FF_TYPE_BLUE = 4,
    FF_TYPE_XPOS = 5,
    FF_TYPE_YPOS = 6,
    FF_TYPE_STANDARD = 10,
    FF_TYPE_OPTION = 11,
    FF_TYPE_BUFFER = 12,
    FF_TYPE_INTEGER = 13,
    FF_TYPE_FILE = 14,
    FF_TYPE_TEXT = 100,
    FF_TYPE_HUE = 200,
    FF_TYPE_SATURATION = 201,
    FF_TYPE_BRIGHTNESS = 202,
    FF_TYPE_ALPHA = 203,
};

// Capability codes.
enum FFGLCapability : uint32_t {
    FF_CAP_SET_TIME = 5,
    FF_CAP_MINIMUM_INPUT_FRAMES = 10,
    FF_CAP_MAXIMUM_INPUT_FRAMES = 11,
    FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION = 16,
};

enum FFGLPluginType : uint32_t {
    FF_EFFECT = 0,
    FF_SOURCE = 1,
    FF_MIXER = 2,
};

#pragma pack(push, 8)

struct PluginInfoStruct {
    uint32_t APIMajorVersion;
    uint32_t APIMinorVersion;
    char PluginUniqueID[4];
    char PluginName[16];
    uint32_t PluginType;
};

struct PluginExtendedInfoStruct {
    uint32_t PluginMajorVersion;
    uint32_t PluginMinorVersion;
    const char* Description;
    const char* About;
    uint32_t ExtendedDataSize;
    void* ExtendedDataBlock;
};

struct SetParameterStruct {
    uint32_t ParameterNumber;
    // For numeric parameters this carries the float's bit pattern; see FFMixedFromFloat.
    FFMixed NewParameterValue;
};

struct FFGLViewportStruct {
    FFGLuint x, y, width, height;
};

struct FFGLTextureStruct {
    uint32_t Width, Height;
    uint32_t HardwareWidth, HardwareHeight;
    FFGLuint Handle;
};

struct ProcessOpenGLStruct {
    uint32_t numInputTextures;
    // An array of numInputTextures pointers, one per input.
    FFGLTextureStruct** inputTextures;
    FFGLuint HostFBO;
};

struct GetParameterElementNameStruct {
    uint32_t ParameterNumber;
    uint32_t ElementNumber;
};

struct GetParameterElementValueStruct {
    uint32_t ParameterNumber;
    uint32_t ElementNumber;
};

struct SetParameterElementValueStruct {
    uint32_t ParameterNumber;
    uint32_t ElementNumber;
    FFMixed NewParameterValue;
};

struct SetBeatinfoStruct {
    float bpm;
    float barPhase;
};

struct SetHostinfoStruct {
    const char* name;
    const char* version;
};

struct RangeStruct {
    float min, max;
};

struct GetRangeStruct {
    uint32_t parameterNumber;
    RangeStruct range;
};

struct GetThumbnailStruct {
    uint32_t width, height;
    void* rgbaPixelBuffer;
};

struct ParamEventStruct {
    uint32_t ParameterNumber;
    // The 64-bit member is 8-aligned, so ParameterNumber sits at offset 0, four padding bytes
    // follow, eventFlags starts at offset 8, and the struct is 16 bytes.
    uint64_t eventFlags;
};

struct GetParamEventsStruct {
    uint32_t numEvents;
    ParamEventStruct* events;
};

struct GetStringStructTarget {
    char* address;
    // The capacity of the buffer at address that the receiver may write into.
    uint32_t maxToWrite;
};

struct GetStringStruct {
    uint32_t parameterNumber;
    GetStringStructTarget stringTarget;
};

#pragma pack(pop)

// A float crosses the interface as its bit pattern in UIntValue.
inline FFMixed FFMixedFromUInt(uint32_t value)
{
    FFMixed mixed;
    // On a 64-bit build, writing only UIntValue would leave the pointer's upper four bytes
    // undefined; zeroing first means a reader of all 8 bytes sees the value with zeros above it.
    mixed.PointerValue = nullptr; // zero the whole union first
    mixed.UIntValue = value;
    return mixed;
}

inline FFMixed FFMixedFromPointer(const void* pointer)
{
    FFMixed mixed;
    // The union holds a non-const pointer; the cast only lets callers pass const records.
    mixed.PointerValue = const_cast<void*>(pointer);
    return mixed;
}

// Copying the bytes with memcpy avoids reading a float through an integer type, which would be
// undefined behaviour; 1.0f crosses as 0x3F800000.
inline FFMixed FFMixedFromFloat(float value)
{
    uint32_t bits;
    static_assert(sizeof bits == sizeof value, "float must be 32 bits");
    std::memcpy(&bits, &value, sizeof bits);
    return FFMixedFromUInt(bits);
}

// The exact inverse of FFMixedFromFloat. A NaN pattern comes back as NaN, which Param::SetValue
// then rejects.
inline float FFMixedToFloat(FFMixed mixed)
{
    float value;
    uint32_t bits = mixed.UIntValue;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

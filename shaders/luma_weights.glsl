// Luma of a straight colour: dot(rgb, kLumaWeights). Shared by the framework passes that
// read the picture's brightness (mask, motion, reveal) and by the prelude's luma().
const vec3 kLumaWeights = vec3(0.299, 0.587, 0.114);

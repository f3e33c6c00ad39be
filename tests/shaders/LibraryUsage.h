// Effect code that calls every function of the shader library with every signature and
// guard overload that effect code may use, written with the plain built-in names as an
// effect author writes them. Compiling it proves that the interface exists as effects
// expect it, in every kind of pass.
#pragma once

namespace shtest {

// WholeInterfaceCompilesOnTheDriver compiles this text as the main program, and again after the
// kit header as the pre-pass and state-pass texts once prePassEnabled and statePassEnabled are
// set; fxPre and fxState both return useEverything, so one body serves every kind of pass. Each
// call's result is added into acc, which main passes through safePM, so every call feeds the
// output. main reads picture uv as i_uv / maxUV, as kPattern does. The guard block repeats the
// built-in names with float, vec2, vec3 and vec4 arguments, so each overload must resolve; the
// test then compiles the main program again with brandingEnabled set.
inline constexpr const char* kUseEverything = R"GLSL(
vec4 useEverything( vec2 uv )
{
    vec2 P = toP( uv );
    vec4 acc = motionAt( uv ) + stateAt( uv ) + stateCell( uv ) + preAt( uv ) + preCell( uv ) + field( uv );
    acc += echoAt( 0, uv ) + echoAt( 1, uv ) + echoAt( 2, uv ) + echoAt( 7, uv ) + srcPM( uv );
    acc.xy += bodyVel( uv ) + inertiaD( uv ) + bodyVelP( uv ) + inertiaP( uv );
    acc.xy += toUV( P ) + rot2( PI ) * uv + stateTexel + preTexel + fieldTexel + fieldGrad( uv, 2 );
    acc.x += ASPECT() + PX() + beatClock + stateDt + float( stateIter ) + float( echoCount ) + echoAge.x;
    acc.x += hash11( uv.x ) + hash21( uv ) + vnoise( uv ) + snoise( vec3( uv, TAU ) ) + fbm2( uv ) + fbm3( vec3( uv, 1.0 ) );
    acc.xy += hash22( uv );
    acc.xyz += hash32( uv ) + srcRGB( uv ) * luma( srcRGB( uv ) ) * maskAt( uv );
    acc.xyz += vol3D( acc.xyz, uv, 0.5 ) + grad4( 0.3, vec3( 0.0 ), vec3( 1.0 ), hex( 0xff8000 ), vec3( 0.5 ) );
    acc += vol3DPM( acc, uv, 0.5 ) + outPM( acc.xyz, 0.5 ) + safePM( acc ) + over( acc, acc );
    acc += rimTube3( uv, 0.5, vec3( 0.1 ), vec3( 0.9 ), vec3( 1.0 ), 0.9, 0.35, 0.55 );
    acc += make3DPM( acc, uv, 0.9, 0.6, 0.7 );
    vec3 col = acc.rgb;
    float al = acc.a;
    hudOver( col, al, vec4( 0.5 ) );
    acc = vec4( col, al );

    // Every guard overload.
    acc.x += pow( uv.x, 2.0 ) + sqrt( uv.x ) + log( uv.x ) + log2( uv.y ) + atan( uv.y, uv.x ) + atan( uv.x );
    acc.x += smoothstep( 0.0, 1.0, uv.x );
    acc.xy += pow( uv, vec2( 2.0 ) ) + sqrt( uv ) + normalize( uv )
            + smoothstep( 0.0, 1.0, uv ) + smoothstep( vec2( 0.0 ), vec2( 1.0 ), uv );
    acc.xyz += pow( acc.xyz, vec3( 2.0 ) ) + sqrt( acc.xyz ) + log( acc.xyz ) + log2( acc.xyz ) + normalize( acc.xyz )
             + smoothstep( 0.0, 1.0, acc.xyz ) + smoothstep( vec3( 0.0 ), vec3( 1.0 ), acc.xyz );
    acc += pow( acc, vec4( 2.0 ) ) + sqrt( acc ) + normalize( acc )
         + smoothstep( 0.0, 1.0, acc ) + smoothstep( vec4( 0.0 ), vec4( 1.0 ), acc );

    // The brand kit.
    vec2 o = vec2( 0.1, 0.2 );
    acc.x += brandL( 0, P, o, 0.05 ) + brandR( 1, P, o, 0.05 ) + brandC( 2, P, o, 0.05 )
           + brandLB( 0, P, o, 0.05, 1.0 ) + brandRB( 1, P, o, 0.05, 1.0 ) + brandInk( 0, P, o, 0.05 )
           + brandText( 0, uv ) + brandW( 0 ) + brandLogoGap() + brandLogoAsp() + brandLogoLod( 64.0 )
           + float( brandHasLogo() ) + float( brandWithText( 0 ) ) + brandRow[3].x + float( brandLines )
           + brandLogoPos.w;
    acc += brandLogoAt( uv, 100.0 ) + brandLogoPM( P, o, 0.1 ) + brandLogoPML( P, o, 0.1 )
         + brandLogoBeside( P, o, 0.1 ) + brandLogoAfter( 0, P, o, 0.1 ) + brandScreen( acc, uv );
    return acc;
}
vec4 fxPre( vec2 uv ) { return useEverything( uv ); }
vec4 fxState( vec2 uv ) { return useEverything( uv ); }
void main()
{
    fragColor = safePM( useEverything( i_uv / maxUV ) );
}
)GLSL";

// The simplest effect: the input, unchanged.
inline constexpr const char* kPassThrough = "void main() { fragColor = srcPM( i_uv / maxUV ); }\n";

} // namespace shtest

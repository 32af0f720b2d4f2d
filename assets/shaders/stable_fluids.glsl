// The fluid solver's grid passes. Each pass is this file compiled with KERNEL set to one of
// 0 Advect, 1 Force, 2 PSetup, 3 PFinish, 4 Jacobi1, 5 Jacobi2; one texel is one grid cell.
// Velocity is in grid heights per second; fetches and bilinear samples clamp to the edge.
in vec2 vUv;
out vec4 fragColor;

uniform float Time;
uniform float DeltaTime;

// Bilinear sample at continuous texel coordinates (texel centres at whole numbers), edges clamped.
vec4 bilinear(sampler2D t, vec2 p) {
    ivec2 n = textureSize(t, 0);
    p = clamp(p, vec2(0.0), vec2(n - 1));
    ivec2 a = ivec2(p);
    ivec2 b = min(a + 1, n - 1);
    vec2 f = p - vec2(a);
    vec4 v00 = texelFetch(t, a, 0);
    vec4 v10 = texelFetch(t, ivec2(b.x, a.y), 0);
    vec4 v01 = texelFetch(t, ivec2(a.x, b.y), 0);
    vec4 v11 = texelFetch(t, b, 0);
    vec4 lo = v00 + (v10 - v00) * f.x;
    vec4 hi = v01 + (v11 - v01) * f.x;
    return lo + (hi - lo) * f.y;
}

vec4 at(sampler2D t, ivec2 c) { return texelFetch(t, clamp(c, ivec2(0), textureSize(t, 0) - 1), 0); }

#if KERNEL == 0
// W_out = U_in traced back along itself over DeltaTime.
uniform sampler2D U_in;
void main() {
    ivec2 c = ivec2(gl_FragCoord.xy);
    vec2 u = texelFetch(U_in, c, 0).xy;
    float k = DeltaTime * float(textureSize(U_in, 0).y);
    fragColor = vec4(bilinear(U_in, vec2(c) - u * k).xy, 0.0, 0.0);
}
#elif KERNEL == 1
// W_out = W_in + ForceVector * exp(-ForceExponent * distance to ForceOrigin), origin centred.
uniform sampler2D W_in;
uniform vec2 ForceOrigin;
uniform float ForceExponent;
uniform vec2 ForceVector;
void main() {
    ivec2 c = ivec2(gl_FragCoord.xy);
    vec2 n = vec2(textureSize(W_in, 0));
    vec2 o = ForceOrigin + vec2(0.5);
    vec2 d = (vec2(c) + 0.5) / n - o;
    float w = exp(-ForceExponent * sqrt(d.x * d.x + d.y * d.y));
    fragColor = vec4(texelFetch(W_in, c, 0).xy + ForceVector * w, 0.0, 0.0);
}
#elif KERNEL == 2
// DivW_out = the divergence of W_in (central differences, grid height 1 / NY).
uniform sampler2D W_in;
void main() {
    ivec2 c = ivec2(gl_FragCoord.xy);
    float halfInv = 0.5 * float(textureSize(W_in, 0).y);
    float l = at(W_in, c - ivec2(1, 0)).x, r = at(W_in, c + ivec2(1, 0)).x;
    float b = at(W_in, c - ivec2(0, 1)).y, t = at(W_in, c + ivec2(0, 1)).y;
    fragColor = vec4(((r - l) + (t - b)) * halfInv, 0.0, 0.0, 0.0);
}
#elif KERNEL == 3
// U_out = W_in - grad P_in.
uniform sampler2D W_in;
uniform sampler2D P_in;
void main() {
    ivec2 c = ivec2(gl_FragCoord.xy);
    float halfInv = 0.5 * float(textureSize(P_in, 0).y);
    float gx = (at(P_in, c + ivec2(1, 0)).x - at(P_in, c - ivec2(1, 0)).x) * halfInv;
    float gy = (at(P_in, c + ivec2(0, 1)).x - at(P_in, c - ivec2(0, 1)).x) * halfInv;
    fragColor = vec4(texelFetch(W_in, c, 0).xy - vec2(gx, gy), 0.0, 0.0);
}
#elif KERNEL == 4
// One Jacobi pass on one component: (left + right + below + above + Alpha * B) / Beta.
uniform sampler2D X1_in;
uniform sampler2D B1_in;
uniform float Alpha;
uniform float Beta;
void main() {
    ivec2 c = ivec2(gl_FragCoord.xy);
    float s = at(X1_in, c - ivec2(1, 0)).x + at(X1_in, c + ivec2(1, 0)).x + at(X1_in, c - ivec2(0, 1)).x +
              at(X1_in, c + ivec2(0, 1)).x + Alpha * texelFetch(B1_in, c, 0).x;
    fragColor = vec4(s * (1.0 / Beta), 0.0, 0.0, 0.0);
}
#elif KERNEL == 5
// The same on two components.
uniform sampler2D X2_in;
uniform sampler2D B2_in;
uniform float Alpha;
uniform float Beta;
void main() {
    ivec2 c = ivec2(gl_FragCoord.xy);
    vec2 s = at(X2_in, c - ivec2(1, 0)).xy + at(X2_in, c + ivec2(1, 0)).xy + at(X2_in, c - ivec2(0, 1)).xy +
             at(X2_in, c + ivec2(0, 1)).xy + Alpha * texelFetch(B2_in, c, 0).xy;
    fragColor = vec4(s * (1.0 / Beta), 0.0, 0.0);
}
#endif

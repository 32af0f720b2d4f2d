// The dye pass: each texel of the premultiplied dye is traced back along the velocity field over
// _DeltaTime, then blended toward _InjectionColor by exp(-_ForceExponent * distance to _ForceOrigin)
// (origin centred; one 10,000,000 away blends nothing).
in vec2 vUv;
out vec4 fragColor;

uniform sampler2D _MainTex;
uniform sampler2D _VelocityField;
uniform vec2 _ForceOrigin;
uniform float _ForceExponent;
uniform vec4 _InjectionColor;
uniform float _DeltaTime;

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

void main() {
    ivec2 c = ivec2(gl_FragCoord.xy);
    vec2 size = vec2(textureSize(_MainTex, 0));
    vec2 grid = vec2(textureSize(_VelocityField, 0));
    vec2 uv = (vec2(c) + 0.5) / size;
    vec2 vel = bilinear(_VelocityField, uv * grid - 0.5).xy;
    vec2 k = vec2(_DeltaTime * grid.y / grid.x * size.x, _DeltaTime * size.y);
    vec4 s = bilinear(_MainTex, vec2(c) - vel * k);
    vec2 o = _ForceOrigin + vec2(0.5);
    float w = 0.0;
    // An exponent of 0 weighs every texel 1, unless the origin is far away (nothing injected).
    if (_ForceExponent > 0.0 || (abs(o.x) < 1e6 && abs(o.y) < 1e6)) {
        vec2 d = uv - o;
        w = clamp(exp(-_ForceExponent * sqrt(d.x * d.x + d.y * d.y)), 0.0, 1.0);
    }
    fragColor = s + (_InjectionColor - s) * w;
}

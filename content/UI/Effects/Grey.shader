UI/Effects/Grey
// The picture in grey: each pixel's luminance, its alpha kept.
#ifdef VERTEX
uniform mat4 uProjection;
in vec2 aPosition;
in vec2 aTexCoord;
in vec4 aColor;
out vec2 vTexCoord;
out vec4 vColor;
void main() {
  vTexCoord = aTexCoord;
  vColor = aColor;
  gl_Position = uProjection * vec4(aPosition, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
in vec2 vTexCoord;
in vec4 vColor;
out vec4 fragColor;
void main() {
  vec4 base = texture(_MainTex, vTexCoord) * vColor;
  fragColor = vec4(vec3(dot(base.rgb, vec3(0.299, 0.587, 0.114))), base.a);
}
#endif

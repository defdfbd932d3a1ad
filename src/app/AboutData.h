#pragma once

// What the program says about itself: the About box shows it, and Check New
// Version Online opens the product web site named here.
namespace AboutData {
inline constexpr char ProductName[] = "Glimmerscope";
// One "http://" address of one host: the About box's link and the place
// where new versions are published.
inline constexpr char WebSite[] = "http://quillfen.example/";
} // namespace AboutData

/*
 * Fills a response with something other than the media while still reporting success. The choices
 * are a fixed HTML sign-in page, a JSON error or an empty body, and the status is 200 in every
 * case. The page lives in a function-local static, so it is built on its first use and the same
 * string is shared by every caller after that. Only the kHtml case labels the page as HTML; the
 * other page and empty cases carry the media type the caller passes in.
 */
#include "standin/WrongBodies.h"

namespace tunelark::standin {

const std::string& SignInPage() {
    // A function-local static is initialised once, even when the first callers run concurrently,
    // and the returned reference stays valid for the rest of the program. Lines end in CRLF and
    // are indented with tabs.
    static const std::string page =
        "<!DOCTYPE html>\r\n"
        "<html lang=\"zh-CN\">\r\n"
        "<head>\r\n"
        "\t<meta charset=\"utf-8\">\r\n"
        "\t<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\r\n"
        "\t<title>登录 - 音乐中心</title>\r\n"
        "\t<style>\r\n"
        "\t\tbody { margin: 0; font-family: sans-serif; background: #f4f5f7; color: #222; }\r\n"
        "\t\t.box { width: 360px; margin: 80px auto; padding: 32px; background: #fff; "
        "border-radius: 8px; box-shadow: 0 2px 12px rgba(0, 0, 0, .08); }\r\n"
        "\t\th1 { font-size: 22px; margin: 0 0 24px; text-align: center; }\r\n"
        "\t\tlabel { display: block; margin: 12px 0 4px; font-size: 14px; color: #555; }\r\n"
        "\t\tinput[type=text], input[type=password] { width: 100%; box-sizing: border-box; "
        "padding: 10px; border: 1px solid #ccd; border-radius: 4px; }\r\n"
        "\t\tbutton { width: 100%; margin-top: 24px; padding: 12px; border: 0; "
        "border-radius: 4px; background: #2b7de9; color: #fff; font-size: 16px; }\r\n"
        "\t\t.hint { margin-top: 16px; font-size: 12px; color: #888; text-align: center; }\r\n"
        "\t</style>\r\n"
        "</head>\r\n"
        "<body>\r\n"
        "\t<div class=\"box\">\r\n"
        "\t\t<h1>请先登录</h1>\r\n"
        "\t\t<p>您访问的资源需要登录后才能下载。登录后将自动返回原页面。</p>\r\n"
        "\t\t<form method=\"post\" action=\"/passport/login\" autocomplete=\"on\">\r\n"
        "\t\t\t<input type=\"hidden\" name=\"redirect\" value=\"/media/\">\r\n"
        "\t\t\t<input type=\"hidden\" name=\"token\" "
        "value=\"5f2c9a7e41d8b3c60e9f1a2b7c4d8e3f\">\r\n"
        "\t\t\t<label for=\"user\">手机号 / 邮箱</label>\r\n"
        "\t\t\t<input type=\"text\" id=\"user\" name=\"user\" placeholder=\"请输入账号\">\r\n"
        "\t\t\t<label for=\"password\">密码</label>\r\n"
        "\t\t\t<input type=\"password\" id=\"password\" name=\"password\" "
        "placeholder=\"请输入密码\">\r\n"
        "\t\t\t<label><input type=\"checkbox\" name=\"remember\" value=\"1\"> "
        "下次自动登录</label>\r\n"
        "\t\t\t<button type=\"submit\">登 录</button>\r\n"
        "\t\t</form>\r\n"
        "\t\t<p class=\"hint\">还没有账号？<a href=\"/passport/register\">立即注册</a> · "
        "<a href=\"/passport/forgot\">忘记密码</a></p>\r\n"
        "\t\t<p class=\"hint\">登录即表示同意《用户服务协议》和《隐私政策》。</p>\r\n"
        "\t</div>\r\n"
        "\t<script>\r\n"
        "\t\tdocument.getElementById('user').focus();\r\n"
        "\t\tif (window.location.hash === '#expired') {\r\n"
        "\t\t\talert('登录已过期，请重新登录');\r\n"
        "\t\t}\r\n"
        "\t</script>\r\n"
        "</body>\r\n"
        "</html>\r\n";
    return page;
}

void AnswerWithWrongBody(httplib::Response& response, WrongBody body, std::string_view mediaType) {
    // Success is reported in every case, so a client can only catch the failure from the content
    // type or the body.
    response.status = 200;
    switch (body) {
        case WrongBody::kHtml:
            // The page is labelled truthfully as HTML.
            response.set_content(SignInPage(), "text/html; charset=utf-8");
            return;
        case WrongBody::kHtmlAsMedia:
            // The same page goes out under the media's own type, so only the bytes themselves give
            // it away.
            response.set_content(SignInPage(), std::string(mediaType));
            return;
        case WrongBody::kJson:
            // The body's "code" field says 403 while the HTTP status stays 200.
            response.set_content(
                "{\"error\":\"expired\",\"code\":403,\"msg\":\"链接已过期，请重新获取\"}",
                "application/json");
            return;
        case WrongBody::kEmpty:
            // A zero-length body still carries the media type, so a client sees a successful but
            // empty answer.
            response.set_content("", std::string(mediaType));
            return;
    }
}

}  // namespace tunelark::standin

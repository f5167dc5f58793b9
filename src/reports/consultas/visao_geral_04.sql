select tabprodutos.CODPRODUTO,
tabprodutos.NOMEPRODUTO,
sum(tabvendasdetalhe.QUANTIDADE) as QTDE,
sum(tabvendasdetalhe.SUBTOTAL - tabvendasdetalhe.SUBCUSTO - tabvendasdetalhe.DESCONTO + tabvendasdetalhe.FRETE + tabvendasdetalhe.OUTRAS_DESPESAS_ACESSORIAS) as PARCIAL,
(((sum(tabvendasdetalhe.SUBTOTAL - tabvendasdetalhe.SUBCUSTO - tabvendasdetalhe.DESCONTO + tabvendasdetalhe.FRETE + tabvendasdetalhe.OUTRAS_DESPESAS_ACESSORIAS))/(sum(tabvendasdetalhe.SUBTOTAL))) * 100) as PORCENTAGEM,
sum(tabvendasdetalhe.SUBTOTAL) as SUBTOTAL,
sum(tabvendasdetalhe.SUBCUSTO) as SUBCUSTO,
sum(tabvendasdetalhe.DESCONTO) as DESCONTO,
sum(tabvendasdetalhe.FRETE) as FRETE,
sum(tabvendasdetalhe.OUTRAS_DESPESAS_ACESSORIAS) as ACRESCIMO,
(select sum(tabvendasdetalhe.SUBTOTAL) from tabvendas, tabprodutos, tabclientes inner join tabvendasdetalhe where tabvendasdetalhe.NUMVENDA = tabvendas.NUMVENDA 
 and tabvendasdetalhe.CODPRODUTO = tabprodutos.CODPRODUTO and tabclientes.CODCLI = tabvendas.CODCLIENTE and tabvendas.DATAVENDA = :vp
 and ((tabvendas.VENDATIPO = 0)or(tabvendas.VENDATIPO = 10)or(tabvendas.VENDATIPO = 9)) and tabvendas.SITUACAO_AGRUPAMENTO <> 1) as TOTAL,
(select sum(tabvendasdetalhe.SUBTOTAL - tabvendasdetalhe.SUBCUSTO - tabvendasdetalhe.DESCONTO + tabvendasdetalhe.FRETE + tabvendasdetalhe.OUTRAS_DESPESAS_ACESSORIAS)
 from tabvendas, tabprodutos, tabclientes inner join tabvendasdetalhe where tabvendasdetalhe.NUMVENDA = tabvendas.NUMVENDA and tabvendasdetalhe.CODPRODUTO = tabprodutos.CODPRODUTO and tabclientes.CODCLI = tabvendas.CODCLIENTE and tabvendas.DATAVENDA = :vp
 and ((tabvendas.VENDATIPO = 0)or(tabvendas.VENDATIPO = 10)or(tabvendas.VENDATIPO = 9)) and tabvendas.SITUACAO_AGRUPAMENTO <> 1) as TOTALLUCRO,
(((select sum(tabvendasdetalhe.SUBTOTAL - tabvendasdetalhe.SUBCUSTO - tabvendasdetalhe.DESCONTO + tabvendasdetalhe.FRETE + tabvendasdetalhe.OUTRAS_DESPESAS_ACESSORIAS) from tabvendas, tabprodutos, tabclientes
 inner join tabvendasdetalhe where tabvendasdetalhe.NUMVENDA = tabvendas.NUMVENDA and tabvendasdetalhe.CODPRODUTO = tabprodutos.CODPRODUTO and tabclientes.CODCLI = tabvendas.CODCLIENTE and tabvendas.DATAVENDA = :vp
 and ((tabvendas.VENDATIPO = 0)or(tabvendas.VENDATIPO = 10)or(tabvendas.VENDATIPO = 9))
 and tabvendas.SITUACAO_AGRUPAMENTO <> 1)/(select sum(tabvendasdetalhe.SUBTOTAL) from tabvendas, tabprodutos, tabclientes inner join tabvendasdetalhe
where tabvendasdetalhe.NUMVENDA = tabvendas.NUMVENDA and tabvendasdetalhe.CODPRODUTO = tabprodutos.CODPRODUTO
 and tabclientes.CODCLI = tabvendas.CODCLIENTE and tabvendas.DATAVENDA = :vp 
 and ((tabvendas.VENDATIPO = 0)or(tabvendas.VENDATIPO = 10)or(tabvendas.VENDATIPO = 9)) and tabvendas.SITUACAO_AGRUPAMENTO <> 1)) * 100) as PORCLUCRO
from tabvendas, tabprodutos, tabclientes inner join tabvendasdetalhe where tabvendasdetalhe.NUMVENDA = tabvendas.NUMVENDA and tabvendasdetalhe.CODPRODUTO = tabprodutos.CODPRODUTO and tabclientes.CODCLI = tabvendas.CODCLIENTE and tabvendas.DATAVENDA = :vp
 and ((tabvendas.VENDATIPO = 0)or(tabvendas.VENDATIPO = 10)or(tabvendas.VENDATIPO = 9)) and tabvendas.SITUACAO_AGRUPAMENTO <> 1 
group by tabprodutos.CODPRODUTO
order by PARCIAL desc